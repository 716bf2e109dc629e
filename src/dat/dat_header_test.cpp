/*
 * Checks header decoding against real bytes held in the source, so that no archive is needed to
 * run it. first_kilobyte sets them at their place in a zeroed buffer, which one case decodes from
 * memory and another writes out and opens. That buffer holds the whole header but is far shorter
 * than the length the header gives, so the same bytes decode and yet fail to open. The kind_of
 * table needs only two fields and builds its headers by hand.
 */
#include "dat/dat_header.hpp"

#include <fernhollow-tools/dat.hpp>

#include "support/scratch_folder.hpp"

#include <doctest/doctest.h>

#include <array>
#include <string>
#include <vector>

using fernhollow::DatError;
using fernhollow::DatHeader;
using fernhollow::DatKind;

namespace {

// Bytes 0x100 to 0x190 of a last-retail client_portal.dat; the rest of its first 1024 bytes is zero.
constexpr std::array<unsigned char, 0x90> retail_portal_header{
    0x00, 0x50, 0x4c, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0xff, 0xff, 0x00, 0x2c, 0xce, 0x0f, 0x0c,
    0x00, 0x00, 0x00, 0xb8, 0x54, 0x29, 0x52, 0x01, 0x00, 0x00, 0x00, 0x00, 0x70, 0xcf, 0x35, 0x00, 0x00, 0x00,
    0x00, 0x2b, 0x00, 0x00, 0x00, 0x00, 0x24, 0xcf, 0x35, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x42, 0x54, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00,
    0x00, 0x00, 0xd0, 0x35, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x74, 0xcf, 0x35, 0x00, 0x24,
    0xcf, 0x35, 0xd8, 0x06, 0x00, 0x00, 0x00, 0xd4, 0x32, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xcd, 0xcd, 0xcd, 0x00, 0x00, 0x00, 0x25, 0x6e, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xd2, 0xd7,
    0xa7, 0x34, 0x2f, 0x72, 0x46, 0x4c, 0x8a, 0xb4, 0xef, 0x51, 0x4f, 0x85, 0x6f, 0xfd, 0x01, 0x1a, 0x00, 0x00,
};

// The array lands at 0x100 to 0x18F, which puts its element 0x40, the first byte of the signature,
// at 0x140 and its last byte at the header's last.
std::string first_kilobyte()
{
    std::string bytes(1024, '\0');
    for (std::size_t i = 0; i < retail_portal_header.size(); ++i)
        bytes[0x100 + i] = static_cast<char>(retail_portal_header[i]);
    return bytes;
}

// The span borrows the string's bytes, so the caller has to keep the string alive for as long as
// the span is used.
std::span<const std::byte> as_bytes(const std::string& text)
{
    return std::as_bytes(std::span{text});
}

}  // namespace

TEST_CASE("decode_header: a real portal archive's header, field by field")
{
    const auto bytes = first_kilobyte();
    const auto header = fernhollow::decode_header(as_bytes(bytes));
    REQUIRE(header);
    // Numbers are stored low byte first: d8 06 00 00 is 0x06D8, a free_count of 1752, and 01 1a 00
    // 00 is 0x1A01, a minor_version of 6657.
    CHECK(*header == DatHeader{
                         .block_size = 1024,
                         .file_size = 902823936,
                         .data_set = 1,
                         .subset = 0,
                         .free_head = 0x35CF7400,
                         .free_tail = 0x35CF2400,
                         .free_count = 1752,
                         .directory_root = 0x0232D400,
                         .master_map_id = 0x25000000,
                         .engine_pack_version = 110,
                         .game_pack_version = 0,
                         .build_id = {0xd2, 0xd7, 0xa7, 0x34, 0x2f, 0x72, 0x46, 0x4c, 0x8a, 0xb4, 0xef, 0x51, 0x4f,
                                      0x85, 0x6f, 0xfd},
                         .minor_version = 6657,
                     });
    CHECK(fernhollow::kind_of(*header) == DatKind::Portal);
}

TEST_CASE("DatArchive::open: the real header's first kilobyte is a truncated portal archive")
{
    const fernhollow::tests::ScratchFolder scratch;
    scratch.file("client_portal.dat", first_kilobyte());
    const auto archive = fernhollow::DatArchive::open("client_portal.dat");
    REQUIRE_FALSE(archive);
    // The whole error is compared, wording and byte count included, so a change to read_header's
    // message has to be made here too. The block size of 1024 passes its test first, which leaves
    // the length to fail.
    CHECK(archive.error() ==
          DatError{DatError::BinaryRead{{"its header says 902823936 bytes, the file holds 1024", 1024}}});
}

TEST_CASE("kind_of: by data set and subset, with a name for each")
{
    struct Row {
        std::uint32_t data_set, subset;
        DatKind kind;
        std::string_view name;
    };
    const std::vector<Row> table{
        {1, 0, DatKind::Portal, "portal"},   {1, 0x69466948, DatKind::HighRes, "highres"},
        {2, 1, DatKind::Cell, "cell"},       {3, 1, DatKind::Local, "local"},
        {2, 0, DatKind::Unknown, "unknown"}, {0, 0, DatKind::Unknown, "unknown"},
    };
    for (const auto& row : table) {
        CAPTURE(row.data_set);
        // Value-initialised, so the fields that the table leaves out are not indeterminate.
        DatHeader header{};
        header.data_set = row.data_set;
        header.subset = row.subset;
        CHECK(fernhollow::kind_of(header) == row.kind);
        CHECK(fernhollow::kind_name(row.kind) == row.name);
    }
}
