// The readers of what the files hold under memory refused: each allocation in turn refused, every public
// reader says so as a value (the file's fault, Io not_enough_memory), never by throwing, and reads the record
// whole once nothing is refused.
#include <fernhollow-tools/dat_contents.hpp>

#include "support/content_records.hpp"
#include "support/counted_memory.hpp"

#include <doctest/doctest.h>

#include <functional>
#include <string>
#include <system_error>
#include <vector>

namespace {

using fernhollow::DatFileFault;
using fernhollow::tests::RecordBytes;
namespace counted = fernhollow::tests::counted_memory;

// The span views the string's own bytes, so the record must outlive the read; the test keeps its
// records in named locals.
std::span<const std::byte> bytes_of(const std::string& record)
{
    return std::as_bytes(std::span{record});
}

// `read` run with its first, second, ... allocation refused, until it allocates without one refused: each run
// refused fails with the memory fault of file `id`, and the last reads.
template <typename Read>
void refused_in_turn(std::uint32_t id, const Read& read)
{
    // A read that allocates three times runs with `allowed` at 0, 1 and 2, each refused, and ends
    // the loop at 3.
    for (int allowed = 0;; ++allowed) {
        CAPTURE(allowed);
        bool refused = false;
        bool read_whole = false;
        std::optional<DatFileFault> fault;
        {
            // Lives only in this block, so that the checks below, which may allocate themselves,
            // run after it is gone; the outcome is carried out in the variables above.
            const counted::Refusing refusing{allowed};
            const auto result = read();
            refused = refusing.refused();
            read_whole = result.has_value();
            if (!result) fault = result.error();
        }
        if (!refused) {  // all it allocates was given (some readers allocate nothing)
            CHECK(read_whole);
            return;
        }
        // Stops the test here on an unexpected success, since `fault` would then be empty and the
        // dereference below undefined.
        REQUIRE_FALSE(read_whole);
        CHECK(*fault == DatFileFault::out_of_memory(id));
        CHECK(fault->error ==
              fernhollow::DatError{fernhollow::DatError::Io{std::make_error_code(std::errc::not_enough_memory)}});
    }
}

}  // namespace

// The records are built before refused_in_turn is called, so that building them is never what gets
// refused. Each must be well formed: a damaged one would fail in the last run too, where
// CHECK(read_whole) expects a value.
TEST_CASE("every reader of what the files hold gives memory refused as the file's fault, whichever allocation it is")
{
    const auto palette = fernhollow::tests::palette_record(0x04000001, {0xFF000000, 0x12345678});
    refused_in_turn(0x04000001, [&] { return fernhollow::read_palette(0x04000001, bytes_of(palette)); });

    const std::vector<std::uint32_t> colours{0xFF102030, 0x00405060};
    // Pixels 1 and 0 both lie within the two colours given; an index of 2 would be damage, not a
    // memory fault. The length 2 is passed because the literal alone would end at its zero byte.
    const auto p8 = fernhollow::tests::texture_record(0x06000001, 41, 2, 1, std::string("\1\0", 2), 0x04000001);
    refused_in_turn(0x06000001, [&] { return fernhollow::read_texture_info(0x06000001, bytes_of(p8)); });
    refused_in_turn(0x06000001, [&] { return fernhollow::read_texture(0x06000001, bytes_of(p8), colours); });
    // Read with nothing refused, so that the next call tests only what decode_texture allocates.
    const auto info = fernhollow::read_texture_info(0x06000001, bytes_of(p8));
    REQUIRE(info);
    refused_in_turn(0x06000001, [&] { return fernhollow::decode_texture(*info, bytes_of(p8), colours); });
    const auto dxt = fernhollow::tests::texture_record(0x06000002, 0x31545844, 4, 4, std::string(8, '\0'));
    refused_in_turn(0x06000002, [&] { return fernhollow::read_texture(0x06000002, bytes_of(dxt)); });
    const auto jpeg = fernhollow::tests::texture_record(0x06000003, 500, 0, 0, fernhollow::tests::jpeg_header(8, 8));
    refused_in_turn(0x06000003, [&] { return fernhollow::read_texture(0x06000003, bytes_of(jpeg)); });

    const auto surface_texture = RecordBytes{}.u32(0x05000001).u32(7).u8(2).u32(1).u32(0x06000010).str();
    refused_in_turn(0x05000001,
                    [&] { return fernhollow::read_surface_texture(0x05000001, bytes_of(surface_texture)); });
    // Type 0x2 takes the layout with two ids; the record holds no id of its own, so the file is
    // named by the argument alone.
    const auto surface = RecordBytes{}.u32(0x2).u32(0x05000001).u32(0x04000001).u32(0).u32(0).u32(0).str();
    refused_in_turn(0x08000001, [&] { return fernhollow::read_surface(0x08000001, bytes_of(surface)); });

    const auto pcm = fernhollow::tests::sound_record(0x0A000001, fernhollow::tests::sound_header({}), "abcd");
    refused_in_turn(0x0A000001, [&] { return fernhollow::read_sound(0x0A000001, bytes_of(pcm)); });
    const auto mp3 = fernhollow::tests::sound_record(
        0x0A000002, fernhollow::tests::sound_header({.tag = 0x55}, true, 12, std::string(12, 'x')), "frames");
    refused_in_turn(0x0A000002, [&] { return fernhollow::read_sound(0x0A000002, bytes_of(mp3)); });

    const auto land = fernhollow::tests::landblock_record(0x9AB1FFFF, 7);
    refused_in_turn(0x9AB1FFFF, [&] { return fernhollow::read_landblock(0x9AB1FFFF, bytes_of(land)); });
    const auto land_info = RecordBytes{}.u32(0x1455FFFE).u32(5).str();
    refused_in_turn(0x1455FFFE, [&] { return fernhollow::read_landblock_info(0x1455FFFE, bytes_of(land_info)); });
    // The cell's id appears twice and both must agree, or the record is damaged.
    const auto cell = RecordBytes{}.u32(0x14550100).u32(3).u32(0x14550100).u8(4).u8(2).u16(300).str();
    refused_in_turn(0x14550100, [&] { return fernhollow::read_env_cell_header(0x14550100, bytes_of(cell)); });

    // value() unwraps read_record's outer result, leaving the inner one, whose has_value() and
    // error() refused_in_turn looks at.
    refused_in_turn(0x0A000001, [&] {
        return fernhollow::read_record(fernhollow::DatFileType::Wave, 0x0A000001, bytes_of(pcm)).value();
    });
}
