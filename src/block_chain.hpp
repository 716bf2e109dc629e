// The archive's blocks, and a record read from its chain of them: by the record's size, every link checked
// before it is followed.
#pragma once

#include "dat_layout.hpp"
#include "record_reader.hpp"

#include <fernhollow-tools/errors.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace fernhollow {

// What a chain is read for, as an error's message names it.
struct RecordName {
    enum class Kind { File, Node };
    Kind kind;
    std::uint32_t value;  // the file's id, or the node's offset
};

// "file 0x0100000A", "the directory node at 0x2B800".
std::string record_text(RecordName record);

class BlockChains {
public:
    // `archive`: the bytes the header's file size covers, which the file holds whole.
    BlockChains(std::span<const std::byte> archive, std::uint32_t block_size);

    std::uint32_t block_size() const { return block_size_; }

    // Why no block of the archive begins at `offset` ("not a multiple of the block size", "inside the
    // header", "past the end of the archive"); empty when one does.
    std::string_view block_fault(std::uint32_t offset) const;

    // Corruption unless the archive's blocks, all of them, could carry a record of this many bytes: a size
    // to check before anything of that size is allocated.
    std::expected<void, DatError> check_size(std::uint64_t size, RecordName record) const;

    // The `size` bytes of the record whose chain begins at `first`, handed to `take` a block's share at a
    // time, in order. Corruption when a link is 0 while bytes remain, leads where no block begins, reaches a
    // block marked free, or passes a block twice; by then `take` may have had part of the record.
    template <typename Take>  // void(std::span<const std::byte>)
    std::expected<void, DatError> read(std::uint32_t first, std::size_t size, RecordName record, Take&& take) const
    {
        if (size == 0) return {};
        if (auto start = check_start(first, record); !start) return start;
        const std::size_t payload = block_size_ - dat_layout::block_link_size;
        bool ascending = true;  // a chain that only moves forward cannot pass a block twice
        std::uint32_t offset = first;
        for (std::size_t left = 0; left < size;) {
            const std::byte* const block = archive_.data() + offset;
            const std::uint32_t link = load_u32(block);
            if ((link & dat_layout::free_mark) != 0) return std::unexpected(marked_free(offset, record));
            const std::size_t taken = std::min(payload, size - left);
            take(std::span{block + dat_layout::block_link_size, taken});
            left += taken;
            if (left == size) break;
            if (auto next = check_link(offset, link, size - left, size, record); !next) return next;
            ascending = ascending && link > offset;
            offset = link;
        }
        if (ascending) return {};
        return check_no_block_twice(first, size, record);
    }

    // The record whose chain begins at `first`, into `out`, which it fills.
    std::expected<void, DatError> read(std::uint32_t first, std::span<std::byte> out, RecordName record) const;

private:
    DatError broken(RecordName record, const std::string& what) const;
    std::expected<void, DatError> check_start(std::uint32_t first, RecordName record) const;
    DatError marked_free(std::uint32_t offset, RecordName record) const;
    std::expected<void, DatError> check_link(std::uint32_t offset, std::uint32_t link, std::size_t left,
                                             std::size_t size, RecordName record) const;
    std::expected<void, DatError> check_no_block_twice(std::uint32_t first, std::size_t size, RecordName record) const;

    std::span<const std::byte> archive_;
    std::uint32_t block_size_;
    std::uint32_t first_block_;
    std::uint64_t payload_capacity_;  // what all the blocks carry together
};

}  // namespace fernhollow
