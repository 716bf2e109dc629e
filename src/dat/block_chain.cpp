/*
 * Checks where blocks may begin, words the faults of a broken chain, and reads chains of linked
 * blocks into memory. A block starts with the link to the next, and the rest is its share of the
 * record. One record is read through the header's ChainFollower; directory nodes can be read many
 * at a time, a block from each in turn, so that memory fetches overlap. Both ways check a link
 * before following it.
 */
#include "dat/block_chain.hpp"

#include "tools/dat_layout.hpp"
#include "tools/hex.hpp"
#include "tools/record_reader.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace fernhollow {
namespace {

namespace layout = dat_layout;

// The next multiple at or above `value`: 1025 with 1024 gives 2048, and 1024 stays 1024.
// `multiple` must not be 0.
std::uint64_t round_up(std::uint64_t value, std::uint64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

using Form = DatDamage::Form;

ChainFault broken(RecordName record, Form form, std::string what)
{
    return {record, form, std::move(what)};
}

}  // namespace

std::string record_text(RecordName record)
{
    return record.kind == RecordName::Kind::File ? "file " + hex_id(record.value)
                                                 : "the directory node at " + hex(record.value);
}

DatError ChainFault::error() const
{
    if (record.kind == RecordName::Kind::File) return DatError::Corruption{DatDamage{record.value, form, what}.text()};
    return DatError::Corruption{record_text(record) + (form == Form::Its ? "'s " : " ") + what};
}

// The record must be a file: its kind is not looked at here, and a node's offset would be passed
// on as a file id.
DatFileFault ChainFault::file_fault() const
{
    return DatFileFault::damaged({record.value, form, what});
}

// Members are set in the order the class declares them, and the later ones use the earlier, so the
// declarations must keep that order. The test against the first block stops an archive no longer
// than its header from giving a huge unsigned count, and the division drops a part block at the
// end.
BlockChains::BlockChains(std::span<const std::byte> archive, std::uint32_t block_size)
    : archive_(archive), block_size_(block_size), payload_(block_size - layout::block_link_size),
      first_block_(static_cast<std::uint32_t>(round_up(layout::header_end, block_size))), end_(archive.size()),
      block_count_(end_ > first_block_ ? (end_ - first_block_) / block_size : 0),
      payload_capacity_(block_count_ * payload_)
{
}

// These are the tests of starts_block(), in the same order, and the two must change together:
// broken_link() asks for this text when starts_block() has said no.
std::string_view BlockChains::block_fault(std::uint32_t offset) const
{
    if ((offset & (block_size_ - 1)) != 0) return "not a multiple of the block size";  // a power of two
    if (offset < first_block_) return "inside the header";
    if (std::uint64_t{offset} + block_size_ > end_) return "past the end of the archive";
    return {};
}

std::expected<void, ChainFault> BlockChains::check_start(std::uint32_t first, RecordName record) const
{
    if (const auto fault = block_fault(first); !fault.empty()) {
        return std::unexpected(
            broken(record, Form::It, "starts at " + hex(first) + ", which is " + std::string{fault}));
    }
    return {};
}

std::expected<void, ChainFault> BlockChains::check_size(std::uint64_t size, RecordName record) const
{
    if (could_hold(size)) return {};
    return std::unexpected(
        broken(record, Form::It, "claims " + std::to_string(size) + " bytes, more than all the archive's blocks hold"));
}

ChainFault BlockChains::passed_twice(RecordName record, std::uint32_t block)
{
    return broken(record, Form::Its, "chain passes the block at " + hex(block) + " twice");
}

ChainFault BlockChains::marked_free(std::uint32_t offset, RecordName record)
{
    return broken(record, Form::It, "reaches the block at " + hex(offset) + ", which is marked free");
}

// A link of 0 ends a chain, so it gets its own message with the bytes still missing. Any other
// link given here must be one that block_fault() finds fault with, or the message would end
// without a reason.
ChainFault BlockChains::broken_link(std::uint32_t offset, std::uint32_t link, std::size_t left, std::size_t size,
                                    RecordName record) const
{
    if (link == 0) {
        return broken(record, Form::Its,
                      "chain ends at the block at " + hex(offset) + " with " + std::to_string(left) + " of its " +
                          std::to_string(size) + " bytes unread");
    }
    return broken(record, Form::Its,
                  "chain leads from the block at " + hex(offset) + " to " + hex(link) + ", which is " +
                      std::string{block_fault(link)});
}

std::expected<void, ChainFault> BlockChains::read(std::uint32_t first, std::span<std::byte> out,
                                                  RecordName record) const
{
    // Kept outside the lambda so that each piece is written where the last one stopped. The pieces
    // add up to the size of `out`, so it is filled exactly.
    auto next = out.begin();
    return read(first, out.size(), record,
                [&next](std::span<const std::byte> piece) { next = std::ranges::copy(piece, next).out; });
}

void BlockChains::prefetch(std::uint32_t offset) const
{
    constexpr std::size_t cache_line = 64;
    // One request for each cache line of the block: 16 of them for a block of 1024 bytes.
    for (std::size_t at = 0; at < block_size_; at += cache_line) __builtin_prefetch(archive_.data() + offset + at);
}

// A node's chain being read: the blocks it has reached, the last of them next to take. A node's chain is
// short, so each block is compared with those before it as it comes.
struct BlockChains::NodeChain {
    // The node's size divided by the smallest block's share, rounded up. Bigger blocks carry more,
    // so no node needs a longer chain than this.
    static constexpr std::size_t longest =
        (layout::node_size + layout::smallest_block - 5) / (layout::smallest_block - 4);
    std::array<std::uint32_t, longest> blocks;
    std::size_t count;  // 0 once the chain is read, or broken
    // Bytes of the node copied so far, which is also where the next share goes.
    std::size_t done;
};

// The chain's next block taken into `node`, and the block after it asked of memory; read()'s checks, in
// its order, written out again: a step shared with read() made the walk slower.
std::optional<DatError> BlockChains::take_node_block(NodeChain& chain, std::uint32_t first, std::span<std::byte> node,
                                                     std::size_t index, const NodeBlock& on_block) const
{
    const RecordName record{RecordName::Kind::Node, first};
    // This view is made while `count` still holds the chain's length. It includes the block being
    // taken, so a block linking to itself is found below.
    const auto before = std::span{chain.blocks}.first(chain.count);
    const std::uint32_t offset = before.back();
    const std::byte* const block = archive_.data() + offset;
    const std::uint32_t link = load_u32(block);
    // Cleared first, so that every return below leaves the chain finished. Only the path that
    // finds a good next block sets it again.
    chain.count = 0;
    if ((link & layout::free_mark) != 0) return marked_free(offset, record).error();
    if (on_block) on_block(index, offset);
    const std::size_t taken = std::min(payload_, node.size() - chain.done);
    std::memcpy(&node[chain.done], block + layout::block_link_size, taken);
    chain.done += taken;
    // Once the node is full the link is not followed, so where it leads does not matter.
    if (chain.done == node.size()) return std::nullopt;
    if (link == 0 || !starts_block(link))
        return broken_link(offset, link, node.size() - chain.done, node.size(), record).error();
    if (std::ranges::find(before, link) != before.end()) return passed_twice(record, link).error();
    chain.count = before.size() + 1;
    // This stays inside the array: bytes are still missing, so fewer than `longest` blocks have
    // been taken.
    chain.blocks.at(before.size()) = link;
    prefetch(link);
    return std::nullopt;
}

// One pass takes one block of every chain still being read, and asks memory for each chain's next block;
// by the next pass it has come.
void BlockChains::read_nodes_side_by_side(std::span<const std::uint32_t> firsts, std::span<std::byte> out,
                                          std::span<std::optional<DatError>> faults, const NodeBlock& on_block) const
{
    // `firsts` may have at most this many entries, and at() throws beyond it. `faults` needs an
    // entry for each, and `out` a node's size for each.
    std::array<NodeChain, layout::node_children> chains;  // NOLINT: each is set before it is read
    for (std::size_t i = 0; i < firsts.size(); ++i) {
        faults[i].reset();
        chains.at(i) = {{firsts[i]}, 0, 0};
        if (firsts[i] == 0) continue;
        if (auto start = check_start(firsts[i], {RecordName::Kind::Node, firsts[i]}); !start) {
            faults[i] = start.error().error();
            continue;
        }
        chains.at(i).count = 1;
        prefetch(firsts[i]);
    }
    for (std::size_t reading = firsts.size(); reading > 0;) {
        for (std::size_t i = 0; i < reading; ++i) {
            // A finished chain is passed over, which also keeps its fault from being overwritten.
            if (chains.at(i).count == 0) continue;
            faults[i] = take_node_block(chains.at(i), firsts[i], out.subspan(i * layout::node_size, layout::node_size),
                                        i, on_block);
        }
        while (reading > 0 && chains.at(reading - 1).count == 0) --reading;  // those still read lead the array
    }
}

std::optional<std::uint32_t> BlockChains::PassedBlocks::twice()
{
    // Offsets that only rise cannot repeat, so the sort is skipped.
    if (ascending_) return std::nullopt;
    const auto passed = blocks().first(count_);
    // Sorting brings equal offsets together: 0x400, 0xC00, 0x800, 0xC00 gives 0xC00 as the repeat.
    // It loses the order of the chain, so this is for when the last block has been added.
    std::ranges::sort(passed);
    if (const auto at = std::ranges::adjacent_find(passed); at != passed.end()) return *at;
    return std::nullopt;
}

}  // namespace fernhollow
