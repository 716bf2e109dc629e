/*
 * Turns the first bytes of a file into a DatHeader and decides whether the rest of the file can be
 * read by it. decode_header copies the header area, tests the signature, then the length, and only
 * then decodes; read_header calls it and holds the block size and the stated length against their
 * limits. The order of the tests settles which error a caller gets when several apply. kind_of
 * needs a decoded header alone and reads no bytes.
 */
#include "dat/dat_header.hpp"

#include "tools/dat_layout.hpp"
#include "tools/hex.hpp"
#include "tools/record_reader.hpp"  // load_u32

#include <algorithm>
#include <array>
#include <bit>
#include <string>

namespace fernhollow {
namespace {

namespace layout = dat_layout;

std::uint32_t u32_at(std::span<const std::byte> file, std::size_t offset)
{
    return load_u32(file.subspan(offset, 4).data());
}

// The header's fields, from its 80 bytes at 0x140.
DatHeader decode_fields(std::span<const std::byte> header)
{
    // Offsets count from the signature, not from the start of the file: field(0x08) is the file's
    // byte 0x148. The last, at 0x4C, ends the 80 bytes exactly, so a shorter span would be read
    // past its end.
    const auto field = [header](std::size_t at) { return u32_at(header, at); };
    DatHeader decoded{
        .block_size = field(0x04),
        .file_size = field(0x08),
        .data_set = field(0x0C),
        .subset = field(0x10),
        .free_head = field(0x14),
        .free_tail = field(0x18),
        .free_count = field(0x1C),
        .directory_root = field(0x20),
        // 0x24 and 0x28, two LRU offsets; 0x2C, the LRU byte and three of padding: they tell a reader nothing
        .master_map_id = field(0x30),
        .engine_pack_version = field(0x34),
        .game_pack_version = field(0x38),
        .build_id = {},
        .minor_version = field(0x4C),
    };
    for (std::size_t i = 0; i < decoded.build_id.size(); ++i) {
        decoded.build_id.at(i) = std::to_integer<std::uint8_t>(header[0x3C + i]);
    }
    return decoded;
}

}  // namespace

std::expected<DatHeader, DatError> decode_header(std::span<const std::byte> file)
{
    // The header area copied once: the file may change while it is read, and each field is read once.
    std::array<std::byte, layout::header_end> area{};
    const auto held = std::min(file.size(), area.size());
    std::ranges::copy(file.first(held), area.begin());
    const std::span<const std::byte> header{area};
    // The area is zero past `held`, so a read there would succeed and give zeros; this tells
    // whether all four bytes came from the file.
    const auto holds = [held](std::size_t at) { return held >= at + 4; };
    if (!holds(layout::header_offset) || u32_at(header, layout::header_offset) != layout::magic) {
        if (holds(layout::old_header_iteration) && u32_at(header, layout::old_header_offset) == layout::magic) {
            return std::unexpected(DatError::UnsupportedVersion{u32_at(header, layout::old_header_iteration)});
        }
        // Whatever the file holds where the signature would be, none of it when it ends before.
        const auto at = std::min(held, layout::header_offset);
        // A file of 0x142 bytes shows the two it has at 0x140; one of 100 bytes starts at 100 with
        // nothing left and shows none.
        return std::unexpected(
            DatError::InvalidMagic{hex_bytes(header.subspan(at, std::min<std::size_t>(held - at, 4)))});
    }
    if (held < layout::header_end) {
        return std::unexpected(
            DatError::BinaryRead{{"an archive's header ends at byte " + std::to_string(layout::header_end) +
                                      ", the file holds " + std::to_string(file.size()),
                                  file.size()}});
    }
    return decode_fields(header.subspan(layout::header_offset));
}

std::expected<DatHeader, DatError> read_header(std::span<const std::byte> file)
{
    auto header = decode_header(file);
    if (!header) return header;
    const auto block_size = header->block_size;
    // has_single_bit is false for 0 as well, so a zero size is refused before the range is looked
    // at.
    if (!std::has_single_bit(block_size) || block_size < layout::smallest_block || block_size > layout::largest_block) {
        return std::unexpected(DatError::Corruption{
            "the header gives a block size of " + std::to_string(block_size) + ", not a power of two from " +
            std::to_string(layout::smallest_block) + " to " + std::to_string(layout::largest_block)});
    }
    // Only a file shorter than its header says is refused; extra bytes after the stated end pass.
    if (header->file_size > file.size()) {
        return std::unexpected(DatError::BinaryRead{{"its header says " + std::to_string(header->file_size) +
                                                         " bytes, the file holds " + std::to_string(file.size()),
                                                     file.size()}});
    }
    return header;
}

// Neither field decides alone: data set 1 is shared by two kinds, told apart by subset.
DatKind kind_of(const DatHeader& header)
{
    constexpr std::uint32_t high_resolution = 0x69466948;  // "HiFi"
    if (header.data_set == 1 && header.subset == 0) return DatKind::Portal;
    if (header.data_set == 1 && header.subset == high_resolution) return DatKind::HighRes;
    if (header.data_set == 2 && header.subset == 1) return DatKind::Cell;
    if (header.data_set == 3 && header.subset == 1) return DatKind::Local;
    return DatKind::Unknown;
}

}  // namespace fernhollow
