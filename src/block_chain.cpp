/*
 * Decides where blocks may begin, how much they can carry and whether a chain of them is sound,
 * and words the errors. The reading loop is the template in the header: it calls check_start once,
 * check_link before each step to another block, and check_no_block_twice at the end if the chain
 * ever moved backwards. Offsets are checked before they are used to reach into the archive, and
 * that order keeps the unchecked pointer reads here within bounds.
 */
#include "block_chain.hpp"

#include "dat_layout.hpp"
#include "hex.hpp"
#include "record_reader.hpp"

#include <algorithm>
#include <vector>

namespace fernhollow {
namespace {

namespace layout = dat_layout;

std::uint64_t blocks_for(std::uint64_t size, std::uint64_t payload)
{
    // Rounds up: 10 bytes at 4 a block give 13 / 4 = 3 blocks, 8 bytes give 2, and 0 bytes none.
    return (size + payload - 1) / payload;
}

}  // namespace

std::string record_text(RecordName record)
{
    return record.kind == RecordName::Kind::File ? "file " + hex_id(record.value)
                                                 : "the directory node at " + hex(record.value);
}

// The capacity is worked out from first_block_, so that member must stay declared before it. A
// partial block at the end counts for nothing, and an archive no longer than its header blocks
// gets 0 rather than a wrapped subtraction. The block size must be larger than the link.
BlockChains::BlockChains(std::span<const std::byte> archive, std::uint32_t block_size)
    : archive_(archive), block_size_(block_size),
      first_block_(static_cast<std::uint32_t>(blocks_for(layout::header_end, block_size) * block_size)),
      payload_capacity_(archive.size() > first_block_
                            ? (archive.size() - first_block_) / block_size * (block_size - layout::block_link_size)
                            : 0)
{
}

std::string_view BlockChains::block_fault(std::uint32_t offset) const
{
    if (offset % block_size_ != 0) return "not a multiple of the block size";
    if (offset < first_block_) return "inside the header";
    // Subtracting after the first comparison cannot wrap, whereas offset + block_size_ could
    // overflow 32 bits. With 4096 bytes and blocks of 1024, 3072 passes and 4096 does not.
    if (offset > archive_.size() || archive_.size() - offset < block_size_) return "past the end of the archive";
    return {};
}

std::expected<void, DatError> BlockChains::check_size(std::uint64_t size, RecordName record) const
{
    if (size <= payload_capacity_) return {};
    return std::unexpected(
        broken(record, " claims " + std::to_string(size) + " bytes, more than all the archive's blocks hold"));
}

DatError BlockChains::broken(RecordName record, const std::string& what) const
{
    return DatError::Corruption{record_text(record) + what};
}

std::expected<void, DatError> BlockChains::read(std::uint32_t first, std::span<std::byte> out, RecordName record) const
{
    // Captured by reference, so each piece lands after the one before; the pieces add up to
    // out.size(). After an error, the front of `out` may already be overwritten.
    auto next = out.begin();
    return read(first, out.size(), record,
                [&next](std::span<const std::byte> piece) { next = std::ranges::copy(piece, next).out; });
}

std::expected<void, DatError> BlockChains::check_start(std::uint32_t first, RecordName record) const
{
    if (const auto fault = block_fault(first); !fault.empty()) {
        return std::unexpected(broken(record, " starts at " + hex(first) + ", which is " + std::string{fault}));
    }
    return {};
}

DatError BlockChains::marked_free(std::uint32_t offset, RecordName record) const
{
    return broken(record, " reaches the block at " + hex(offset) + ", which is marked free");
}

std::expected<void, DatError> BlockChains::check_link(std::uint32_t offset, std::uint32_t link, std::size_t left,
                                                      std::size_t size, RecordName record) const
{
    // Tested before block_fault, which would call 0 "inside the header". The read loop stops
    // before this check once it has all the bytes, so the last block's link may hold anything but
    // the free mark.
    if (link == 0) {
        return std::unexpected(broken(record, "'s chain ends at the block at " + hex(offset) + " with " +
                                                  std::to_string(left) + " of its " + std::to_string(size) +
                                                  " bytes unread"));
    }
    if (const auto fault = block_fault(link); !fault.empty()) {
        return std::unexpected(broken(record, "'s chain leads from the block at " + hex(offset) + " to " + hex(link) +
                                                  ", which is " + std::string{fault}));
    }
    return {};
}

// Called once a chain has been read, so every link in it is known to be sound.
std::expected<void, DatError> BlockChains::check_no_block_twice(std::uint32_t first, std::size_t size,
                                                                RecordName record) const
{
    const auto count = blocks_for(size, block_size_ - layout::block_link_size);
    std::vector<std::uint32_t> blocks;
    blocks.reserve(count);
    // Ends by count, not by a link of 0, so a chain that loops ends too.
    for (std::uint32_t offset = first; blocks.size() < count; offset = load_u32(archive_.data() + offset)) {
        blocks.push_back(offset);
    }
    // Sorting puts repeats side by side: 1024, 2048, 1024 becomes 1024, 1024, 2048.
    std::ranges::sort(blocks);
    if (const auto twice = std::ranges::adjacent_find(blocks); twice != blocks.end()) {
        return std::unexpected(broken(record, "'s chain passes the block at " + hex(*twice) + " twice"));
    }
    return {};
}

}  // namespace fernhollow
