// The archive's blocks, and a record read from its chain of them: by the record's size, every link checked
// before it is followed.
#pragma once

#include "dat/layer.hpp"

#include "tools/dat_layout.hpp"
#include "tools/record_reader.hpp"

#include <fernhollow-tools/dat_faults.hpp>
#include <fernhollow-tools/errors.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// What a chain is read for, as an error's message names it.
struct RecordName {
    enum class Kind { File, Node };
    Kind kind;
    std::uint32_t value;  // the file's id, or the node's offset
};

// "file 0x0100000A", "the directory node at 0x2B800".
std::string record_text(RecordName record);

// What is wrong with a record's chain, said of the record as a file's damage is (DatDamage's forms).
struct ChainFault {
    RecordName record;
    DatDamage::Form form;
    std::string what;

    // Corruption naming the record: "file 0x0100000A's chain ends ...", "the directory node at 0x400 ...".
    DatError error() const;
    // A file's: its damage.
    DatFileFault file_fault() const;
};

class BlockChains {
public:
    // `archive`: the bytes the header's file size covers, which the file holds whole. `block_size`: a power
    // of two, as the header was checked to give.
    BlockChains(std::span<const std::byte> archive, std::uint32_t block_size);

    std::uint32_t block_size() const { return block_size_; }
    std::size_t payload() const { return payload_; }
    // The first block's offset.
    std::uint32_t first_block() const { return first_block_; }
    std::uint64_t block_count() const { return block_count_; }
    // Asks memory for the link at the start of the block at `offset`, where one begins.
    void prefetch_link(std::uint32_t offset) const
    {
        if (starts_block(offset)) __builtin_prefetch(archive_.data() + offset);
    }
    // The link at the start of a block; `offset` must be one where starts_block() is true.
    std::uint32_t link_at(std::uint32_t offset) const { return load_u32(archive_.data() + offset); }

    // Whether a block of the archive begins at `offset`: at a multiple of the block size, past the header,
    // and the whole block inside the archive.
    bool starts_block(std::uint32_t offset) const
    {
        return (offset & (block_size_ - 1)) == 0 && offset >= first_block_ &&
               std::uint64_t{offset} + block_size_ <= end_;
    }

    // Why no block of the archive begins at `offset` ("not a multiple of the block size", "inside the
    // header", "past the end of the archive"); empty when one does.
    std::string_view block_fault(std::uint32_t offset) const;

    // Whether the archive's blocks, all of them, could carry a record of this many bytes: a size to check
    // before anything of that size is allocated.
    bool could_hold(std::uint64_t size) const { return size <= payload_capacity_; }

    // Corruption unless a block begins at `first`, where the record begins.
    std::expected<void, ChainFault> check_start(std::uint32_t first, RecordName record) const;

    // Corruption unless could_hold(size).
    std::expected<void, ChainFault> check_size(std::uint64_t size, RecordName record) const;

    // Whether read() of a record that fits in one block finds nothing wrong: the block begins where one does
    // and is not marked free. Nothing else of a chain's last block is checked.
    bool reads_in_one_block(std::uint32_t first, std::size_t size) const
    {
        return size > 0 && size <= payload_ && starts_block(first) && (link_at(first) & dat_layout::free_mark) == 0;
    }

    // The `size` bytes of the record whose chain begins at `first`, handed to `take` a block's share at a
    // time, in order. Corruption when a link is 0 while bytes remain, leads where no block begins, reaches a
    // block marked free, or passes a block twice; by then `take` may have had part of the record.
    template <typename Take>  // void(std::span<const std::byte>)
    std::expected<void, ChainFault> read(std::uint32_t first, std::size_t size, RecordName record, Take&& take) const
    {
        return read_blocks(first, size, record,
                           [&take](std::uint32_t /*block*/, std::span<const std::byte> piece) { take(piece); });
    }

    // read(), with each block's offset beside its share: for whoever accounts for the archive's blocks.
    template <typename TakeBlock>  // void(std::uint32_t block, std::span<const std::byte>)
    std::expected<void, ChainFault> read_blocks(std::uint32_t first, std::size_t size, RecordName record,
                                                TakeBlock&& take) const
    {
        ChainFollower chain{*this, first, size, record};
        while (chain.step(take)) {
        }
        return chain.result();
    }

private:
    // The blocks of one chain as it was followed: held on the stack for a short chain. A chain that only
    // moves forward cannot pass a block twice, and is not searched.
    class PassedBlocks {
    public:
        explicit PassedBlocks(std::size_t count) : many_(count > few_.size() ? count : 0) {}
        void add(std::uint32_t offset)
        {
            ascending_ = ascending_ && (count_ == 0 || offset > blocks()[count_ - 1]);
            blocks()[count_++] = offset;
        }
        // A block passed twice, if any.
        std::optional<std::uint32_t> twice();

    private:
        std::span<std::uint32_t> blocks() { return many_.empty() ? std::span{few_} : std::span{many_}; }

        std::array<std::uint32_t, 64> few_;  // NOLINT: only the first count_ are read, each written before
        std::vector<std::uint32_t> many_;
        std::size_t count_ = 0;
        bool ascending_ = true;
    };

public:
    // A record's chain followed a block at a time, so that a reader can follow several side by side: each
    // step takes one block and asks memory for the next, which has come by the time that chain's turn
    // comes again. Each link is read from the file once and checked before it is followed; the blocks
    // passed are kept as they were followed, since the file may change under a second look.
    class ChainFollower {
    public:
        // `contents`: whether the blocks' shares are read, and so asked of memory whole, or only their links.
        ChainFollower(const BlockChains& chains, std::uint32_t first, std::size_t size, RecordName record,
                      bool contents = true)
            : chains_{&chains}, record_{record}, size_{size}, left_{size}, offset_{first}, contents_{contents},
              passed_{(size + chains.payload_ - 1) / chains.payload_}
        {
            if (size == 0) {
                done_ = true;
            } else if (!chains.starts_block(first)) {
                result_ = chains.check_start(first, record);
                done_ = true;
            } else {
                ask(first);
            }
        }

        // The next block's share handed to `take`; false once the chain is read whole or found broken, when
        // result() says which.
        template <typename TakeBlock>  // void(std::uint32_t block, std::span<const std::byte>)
        bool step(TakeBlock&& take)
        {
            if (done_) return false;
            const auto& chains = *chains_;
            passed_.add(offset_);
            const std::byte* const block = chains.archive_.data() + offset_;
            const std::uint32_t link = load_u32(block);
            if ((link & dat_layout::free_mark) != 0) return fail(marked_free(offset_, record_));
            const std::size_t taken = std::min(chains.payload_, left_);
            take(offset_, std::span{block + dat_layout::block_link_size, taken});
            left_ -= taken;
            if (left_ == 0) {
                if (const auto twice = passed_.twice()) return fail(passed_twice(record_, *twice));
                done_ = true;
                return false;
            }
            if (link == 0 || !chains.starts_block(link))
                return fail(chains.broken_link(offset_, link, left_, size_, record_));
            offset_ = link;
            ask(link);
            return true;
        }

        const std::expected<void, ChainFault>& result() const { return result_; }

    private:
        void ask(std::uint32_t offset) const
        {
            if (contents_) {
                chains_->prefetch(offset);
            } else {
                __builtin_prefetch(chains_->archive_.data() + offset);
            }
        }
        bool fail(ChainFault fault)
        {
            result_ = std::unexpected(std::move(fault));
            done_ = true;
            return false;
        }

        const BlockChains* chains_;
        RecordName record_;
        std::size_t size_;
        std::size_t left_;
        std::uint32_t offset_;
        bool contents_;
        PassedBlocks passed_;
        std::expected<void, ChainFault> result_;  // a value until a fault is found
        bool done_ = false;
    };

    // The record whose chain begins at `first`, into `out`, which it fills.
    std::expected<void, ChainFault> read(std::uint32_t first, std::span<std::byte> out, RecordName record) const;

    // Directory nodes (at most 62) read side by side, `out` holding one after another (node_size bytes
    // each): each chain's next block is asked of memory while the others' are taken, so that many are
    // fetched at once rather than each chain's blocks one after another. Every chain is read to its end or
    // its fault, and `faults[i]` says what read() would of node i's; a first of 0 is a node not to be read.
    // Each block taken is told to `on_block(i, block)`, if it is given.
    using NodeBlock = std::function<void(std::size_t node, std::uint32_t block)>;
    void read_nodes_side_by_side(std::span<const std::uint32_t> firsts, std::span<std::byte> out,
                                 std::span<std::optional<DatError>> faults, const NodeBlock& on_block = {}) const;

private:
    struct NodeChain;
    std::optional<DatError> take_node_block(NodeChain& chain, std::uint32_t first, std::span<std::byte> node,
                                            std::size_t index, const NodeBlock& on_block) const;
    static ChainFault marked_free(std::uint32_t offset, RecordName record);
    ChainFault broken_link(std::uint32_t offset, std::uint32_t link, std::size_t left, std::size_t size,
                           RecordName record) const;
    static ChainFault passed_twice(RecordName record, std::uint32_t block);

    void prefetch(std::uint32_t offset) const;

    std::span<const std::byte> archive_;
    std::uint32_t block_size_;
    std::size_t payload_;  // what a block carries of its record
    std::uint32_t first_block_;
    std::uint64_t end_;
    std::uint64_t block_count_;       // whole blocks after the header
    std::uint64_t payload_capacity_;  // what all the blocks carry together
};

}  // namespace fernhollow
