// kilndat's word on what it takes and what it uses: memory near one file's whatever the number of files and
// CPUs, measured, and under a limit of address space (2 GiB: each thread's stack and its C library's arena of
// memory take their share of it, a gigabyte on a machine of 15 cores); a palette read once and shared; a palette id
// that names no palette, or a palette that shares blocks with another record, never used; and a refused run that leaves
// no folder behind.
#include "support/content_records.hpp"
#include "support/contents_samples.hpp"
#include "support/dat_writer.hpp"
#include "support/exit_codes.hpp"
#include "support/file_contents.hpp"
#include "support/png_reader.hpp"
#include "support/run_process.hpp"
#include "support/scratch_folder.hpp"
#include "tools/hex.hpp"

#include <doctest/doctest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using fernhollow::tests::DatArchiveSpec;
using fernhollow::tests::file_contents;
using fernhollow::tests::RecordBytes;
using fernhollow::tests::ScratchFolder;
using fernhollow::tests::this_platform;
using Argv = std::vector<std::string>;

namespace {

using namespace fernhollow::tests::exit_code;
constexpr std::uint64_t mib = std::uint64_t{1} << 20U;
constexpr std::uint32_t dxt1 = 0x31545844;

fernhollow::tests::ProcessResult kilndat(const Argv& args)
{
    return fernhollow::tests::run_process(KILNDAT_EXECUTABLE, args);
}

fernhollow::tests::ProcessResult kilndat_within(const Argv& args, const fernhollow::tests::ProcessLimits& limits)
{
    return fernhollow::tests::run_process_limited(KILNDAT_EXECUTABLE, args, limits);
}

bool holds(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// A DXT1 texture of one colour, width x height, stored compressed: the archive holds a few kilobytes of it.
fernhollow::tests::DatFileSpec dxt1_texture(std::uint32_t id, std::uint32_t width, std::uint32_t height)
{
    const std::uint64_t data = std::uint64_t{(width + 3) / 4} * ((height + 3) / 4) * 8;
    const auto header =
        RecordBytes{}.u32(id).u32(0).u32(width).u32(height).u32(dxt1).u32(static_cast<std::uint32_t>(data));
    // Red and blue as its two colours, every pixel index 0: red.
    const auto block = RecordBytes{}.u16(0xF800).u16(0x001F).u32(0);
    return {id, {}, true, fernhollow::tests::repeated_compressed(header.str(), block.str(), 24 + data)};
}

// A one-channel texture of width x height, each value 77, stored compressed.
fernhollow::tests::DatFileSpec grey_texture(std::uint32_t id, std::uint32_t width, std::uint32_t height)
{
    const std::uint64_t data = std::uint64_t{width} * height;
    const auto header =
        RecordBytes{}.u32(id).u32(0).u32(width).u32(height).u32(28).u32(static_cast<std::uint32_t>(data));
    return {id, {}, true, fernhollow::tests::repeated_compressed(header.str(), "M", 24 + data)};
}

}  // namespace

TEST_CASE("kilndat extract --decode: a file in hand at a time where each is large, under a limit that one fits in")
{
    if (!this_platform.limits_address_space) return;  // no limit can be set here: nothing to measure it by
    const ScratchFolder scratch;
    // Five textures of 3300 x 3300 (10.4 MiB each, inflated, and as much decoded: alone, each may take more
    // than the budget of the files in hand), and a small one after them.
    DatArchiveSpec spec;
    for (std::uint32_t i = 0; i < 5; ++i) spec.files.push_back(grey_texture(0x06000001 + i, 3300, 3300));
    spec.files.push_back(grey_texture(0x06000006, 4, 4));
    scratch.file("big.dat", fernhollow::tests::write_dat(spec).bytes);
    const auto run =
        kilndat_within({"extract", "big.dat", "Texture", "--decode", "--to", "out"}, {.address_space = 2048 * mib});
    CAPTURE(run.err);
    CHECK(run.exit_status == done);
    CHECK(run.out == "6 files extracted to \"out\"\n");
    // One texture's record, its pixels and what the PNG writer holds of them are about 45 MB: five at once
    // would be 220.
    CHECK(run.peak_resident_bytes < 120 * mib);
    for (std::uint32_t i = 0; i < 6; ++i) {
        const auto png = fernhollow::tests::read_png(
            file_contents(fs::path{"out"} / "Texture" / (fernhollow::hex_id(0x06000001 + i) + ".png")));
        REQUIRE(png);
        CHECK(png->width == (i < 5 ? 3300U : 4U));
        CHECK(png->values.front() == 77);
    }

    // Files of 128 MiB each, inflated, of a kind no reader reads: shown one at a time.
    DatArchiveSpec animations;
    for (std::uint32_t i = 0; i < 4; ++i) {
        animations.files.push_back(
            {0x03000001 + i, {}, true, fernhollow::tests::repeated_compressed("", "frame", 128 * mib)});
    }
    scratch.file("animations.dat", fernhollow::tests::write_dat(animations).bytes);
    const auto shown = kilndat_within({"show", "animations.dat", "Animation"}, {.address_space = 2048 * mib});
    CAPTURE(shown.err);
    CHECK(shown.exit_status == done);
    CHECK(holds(shown.out, "0x03000004  Animation                134217728 bytes\n"));
    CHECK(shown.peak_resident_bytes < 320 * mib);
}

TEST_CASE("kilndat extract --decode: a palette read once and shared by every texture, never copied for each")
{
    if (!this_platform.limits_address_space) return;
    const ScratchFolder scratch;
    // A palette of 24 Mi colours (96 MiB), stored compressed, and 64 textures of 1 x 1 that use it.
    DatArchiveSpec spec;
    constexpr std::uint32_t colours = 24U << 20U;
    const auto head = RecordBytes{}.u32(0x04000001).u32(colours).str();
    spec.files.push_back({0x04000001,
                          {},
                          true,
                          fernhollow::tests::repeated_compressed(head, RecordBytes{}.u32(0xFF102030).str(),
                                                                 8 + (std::uint64_t{colours} * 4))});
    for (std::uint32_t i = 0; i < 64; ++i) {
        spec.files.push_back({0x06000001 + i, fernhollow::tests::texture_record(0x06000001 + i, 41, 1, 1, "\x05")});
    }
    scratch.file("p.dat", fernhollow::tests::write_dat(spec).bytes);
    const auto run =
        kilndat_within({"extract", "p.dat", "Texture", "--decode", "--to", "out"}, {.address_space = 2048 * mib});
    CAPTURE(run.err);
    CHECK(run.exit_status == done);
    CHECK(run.out == "64 files extracted to \"out\"\n");
    // Its record and the palette read from it once; a copy for each texture on each thread would be gigabytes.
    CHECK(run.peak_resident_bytes < 320 * mib);
    const auto png = fernhollow::tests::read_png(file_contents(fs::path{"out"} / "Texture" / "0x06000040.png"));
    REQUIRE(png);
    CHECK(png->values == std::vector<std::uint8_t>{0x10, 0x20, 0x30, 0xFF});
}

TEST_CASE("kilndat extract --decode: memory the system will not give is said of the one file, and the run goes on")
{
    if (!this_platform.limits_address_space) return;
    const ScratchFolder scratch;
    // A picture of 20000 x 20000 takes 1.6 GB decoded: more than the limit leaves beside its record and what
    // the threads hold. The textures beside it are small.
    DatArchiveSpec spec;
    spec.files.push_back(dxt1_texture(0x06000001, 4, 4));
    spec.files.push_back(dxt1_texture(0x06000002, 20000, 20000));
    spec.files.push_back(dxt1_texture(0x06000003, 8, 4));
    scratch.file("big.dat", fernhollow::tests::write_dat(spec).bytes);
    const auto run =
        kilndat_within({"extract", "big.dat", "Texture", "--decode", "--to", "out"}, {.address_space = 2048 * mib});
    CHECK(run.exit_status == failed);
    CAPTURE(run.err);
    const bool said = run.err == "error: file 0x06000002 of archive \"big.dat\" is not extracted: there is not enough "
                                 "memory for it\n" ||
                      run.err == "error: file 0x06000002 of archive \"big.dat\" is not extracted: there is not enough "
                                 "memory to write its picture of 20000 x 20000 pixels\n";
    CHECK(said);
    CHECK(run.out == "2 files extracted to \"out\"\n");
    CHECK(fs::exists(fs::path{"out"} / "Texture" / "0x06000003.png"));
}

TEST_CASE("kilndat extract --decode: a palette id is read only as a palette, and a palette that shares blocks not used")
{
    const ScratchFolder scratch;
    namespace sample = fernhollow::tests::contents_sample;
    auto spec = fernhollow::tests::textures_sample_spec();
    // Palette ids that name no palette: the texture's own, a sound's, an R8G8B8 texture's.
    spec.files.push_back(
        {0x0600000F, fernhollow::tests::texture_record(0x0600000F, 41, 1, 1, std::string(1, '\0'), 0x0600000F)});
    spec.files.push_back(
        {0x06000010, fernhollow::tests::texture_record(0x06000010, 41, 1, 1, std::string(1, '\0'), sample::pcm_sound)});
    spec.files.push_back({0x06000011, fernhollow::tests::texture_record(0x06000011, 41, 1, 1, std::string(1, '\0'),
                                                                        sample::r8g8b8_texture)});
    scratch.file("p.dat", fernhollow::tests::write_dat(spec).bytes);
    const auto run = kilndat({"extract", "p.dat", "0x0600000F-0x06000011", "--decode", "--to", "out"});
    CHECK(run.exit_status == failed);
    CHECK(run.err ==
          "error: file 0x0600000F of archive \"p.dat\" is not extracted: its palette 0x0600000F is not a palette: a "
          "palette's id is 0x04000000 to 0x0400FFFF\n"
          "error: file 0x06000010 of archive \"p.dat\" is not extracted: its palette 0x0A000001 is not a palette: a "
          "palette's id is 0x04000000 to 0x0400FFFF\n"
          "error: file 0x06000011 of archive \"p.dat\" is not extracted: its palette 0x06000002 is not a palette: a "
          "palette's id is 0x04000000 to 0x0400FFFF\n");
    CHECK(run.out == "0 files extracted to \"out\"\n");
    CHECK_FALSE(fs::exists("out"));  // nothing written: no folder made

    // An archive of another kind holds no palettes: a cell archive's file of that id is not one.
    DatArchiveSpec cell{.block_size = 256, .data_set = 2, .subset = 1};
    cell.files = {
        {sample::portal_only_palette, fernhollow::tests::palette_record(sample::portal_only_palette, {1, 2})}};
    scratch.file("cell.dat", fernhollow::tests::write_dat(cell).bytes);
    scratch.file("highres.dat", fernhollow::tests::highres_sample());
    const auto other = kilndat({"extract", "highres.dat", "--decode", "--with", "cell.dat", "Texture", "--to", "hi"});
    CHECK(other.exit_status == failed);
    CHECK(holds(other.err, "its palette 0x0400007E is in none of the archives given"));

    // A palette whose chain runs on into a model's blocks: named with the blocks they share, and the texture
    // that uses it passed over with the palette's fault, not coloured by the model's bytes.
    DatArchiveSpec shared;
    std::vector<std::uint32_t> colours(2048, 0xFF000000);
    shared.files = {
        {0x01000001, fernhollow::tests::pattern_bytes(12000, 7)},
        {0x04000001, fernhollow::tests::palette_record(0x04000001, colours)},
        {0x06000001, fernhollow::tests::texture_record(0x06000001, 41, 1, 1, std::string(1, '\0'), 0x04000001)}};
    auto written = fernhollow::tests::write_dat(shared);
    const auto& palette = written.file(0x04000001);
    const auto& model = written.file(0x01000001);
    REQUIRE(palette.blocks.size() > 2);
    written.put_u32(palette.blocks.at(0), model.blocks.at(0));
    scratch.file("shared.dat", written.bytes);
    const auto crossed = kilndat({"extract", "shared.dat", "--decode", "--to", "shared"});
    CHECK(crossed.exit_status == failed);
    CAPTURE(crossed.err);
    const auto blocks_said = "the block at " + fernhollow::hex(model.blocks.at(0));
    CHECK(holds(crossed.err, "error: file 0x04000001 of archive \"shared.dat\" is damaged and not extracted: " +
                                 std::to_string(palette.blocks.size() - 1) + " blocks, the first at " +
                                 fernhollow::hex(model.blocks.at(0)) +
                                 ", are claimed by file 0x01000001 and by file "
                                 "0x04000001\n"));
    CHECK(holds(crossed.err, "error: file 0x06000001 of archive \"shared.dat\" is not extracted: its palette "
                             "0x04000001 cannot be used: archive \"shared.dat\" is damaged: "));
    CHECK_FALSE(fs::exists(fs::path{"shared"} / "Texture" / "0x06000001.png"));
    (void)blocks_said;
}

TEST_CASE("kilndat map and extract: a run refused, or that cannot write its file, leaves no folder it made")
{
    const ScratchFolder scratch;
    scratch.file("world.dat", fernhollow::tests::world_sample());
    scratch.file("textures.dat", fernhollow::tests::textures_sample());
    // A name that is a folder's: refused before anything is made.
    for (const auto* folder : {"new/", "new/.", "new/.."}) {
        CAPTURE(folder);
        const auto run = kilndat({"map", "world.dat", "--to", folder});
        CHECK(run.exit_status == refused);
        CHECK(holds(run.err, "error: map writes its picture into a file, and --to names a folder: --to FILE.png\n"));
        CHECK_FALSE(fs::exists("new"));
    }
    if (!this_platform.limits_file_size) return;
    // The file cannot be written (no file of more than 4 KiB may be, the map's picture and the model being
    // larger; what standard error says is not): the folders made for it go again.
    constexpr std::uint64_t most = 4096;
    const auto map = fernhollow::tests::run_process_limited(
        KILNDAT_EXECUTABLE, {"map", "world.dat", "--to", "a/b/m.png"}, {.file_size = most});
    CHECK(map.exit_status == failed);
    CAPTURE(map.err);
    CHECK(holds(map.err, "\"a/b/m.png\" cannot be written: File too large"));
    CHECK_FALSE(fs::exists("a"));
    scratch.file(
        "model.dat",
        fernhollow::tests::write_dat({.files = {{0x01000001, fernhollow::tests::pattern_bytes(10000, 3)}}}).bytes);
    const auto extract = fernhollow::tests::run_process_limited(
        KILNDAT_EXECUTABLE, {"extract", "model.dat", "--to", "x/y"}, {.file_size = most});
    CHECK(extract.exit_status == failed);
    CAPTURE(extract.err);
    CHECK(holds(extract.err, "cannot write into \"x/y/GfxObj\": File too large"));
    CHECK_FALSE(fs::exists("x"));
    // A folder that was there stays.
    fs::create_directory("kept");
    const auto into_kept = fernhollow::tests::run_process_limited(
        KILNDAT_EXECUTABLE, {"extract", "model.dat", "--to", "kept"}, {.file_size = most});
    CHECK(into_kept.exit_status == failed);
    CHECK(fs::exists("kept"));
    CHECK_FALSE(fs::exists(fs::path{"kept"} / "GfxObj"));
}
