// kilndat extract --decode, show and map as people run them: pictures, sounds and the world's map, on
// archives of the tests' writer whose pixels and samples are known.
#include "support/content_records.hpp"
#include "support/contents_samples.hpp"
#include "support/exit_codes.hpp"
#include "support/file_contents.hpp"
#include "support/model_records.hpp"
#include "support/png_reader.hpp"
#include "support/run_process.hpp"
#include "support/scratch_folder.hpp"
#include "tools/hex.hpp"
#include "tools/path_text.hpp"

#include <doctest/doctest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using fernhollow::tests::file_contents;
using fernhollow::tests::ProcessResult;
using fernhollow::tests::read_png;
using fernhollow::tests::run_process;
using fernhollow::tests::ScratchFolder;
namespace sample = fernhollow::tests::contents_sample;
using Argv = std::vector<std::string>;
using Values = std::vector<std::uint8_t>;

namespace {

using namespace fernhollow::tests::exit_code;

ProcessResult kilndat(const Argv& args)
{
    // The built program runs as a process of its own, so the tests see just what a user would:
    // exit status, standard output and standard error. Archives are named by the same relative
    // names scratch.file was given, so a ScratchFolder has to be alive before the call.
    return run_process(KILNDAT_EXECUTABLE, args, fernhollow::tests::StandardOutput::Captured);
}

bool holds(std::string_view text, std::string_view part)
{
    // For standard error that may hold more than the one message looked for; where the whole
    // output is known, the tests compare it with == instead.
    return text.find(part) != std::string_view::npos;
}

// The record's bytes as the sample archive holds them.
std::string record_of(std::uint32_t id)
{
    // Searches a freshly built spec, so a test that changes its own copy still gets the unchanged
    // record here. An id the sample lacks gives an empty string, on which the substr calls below
    // throw std::out_of_range.
    for (const auto& file : fernhollow::tests::textures_sample_spec().files) {
        if (file.id == id) return file.contents;
    }
    return {};
}

}  // namespace

TEST_CASE("kilndat extract --decode: textures as PNG pictures of the pixels worked out by hand, sounds as WAV files")
{
    const ScratchFolder scratch;
    scratch.file("textures.dat", fernhollow::tests::textures_sample());
    // The folder's name has a letter outside ASCII, so the argument has to reach the program as
    // UTF-8 and name the same folder that path_from_utf8 names below. A path made from a narrow
    // string would follow the system's code page on Windows.
    const auto all = kilndat({"extract", "textures.dat", "--decode", "--to", "caf\u00e9"});
    CAPTURE(all.err);
    REQUIRE(all.exit_status == done);
    const auto folder = fernhollow::path_from_utf8("caf\u00e9");
    // Extracted files lie in a folder named for their type and are named by their id in hex. The
    // result is tested before it is dereferenced, since a file that is no readable PNG gives none.
    const auto picture = [&](std::uint32_t id) {
        return read_png(file_contents(folder / "Texture" / (fernhollow::hex_id(id) + ".png")));
    };
    // What a picture must decode to. Values run along each row from the top, with channels of them
    // to a pixel: 1 is grey, 3 is RGB and 4 is RGBA, so width x height x channels values are
    // expected.
    struct Row {
        std::uint32_t id;
        unsigned width, height, channels;
        Values values;
    };
    // The P8 picture's rows are palette entries 0, 1, 2, 3 and then 3, 2, 1, 0, so a flipped or
    // mirrored picture differs. A four-bit channel n widens to 17n: the A4R4G4B4 pixel 0x1234 has
    // alpha 17, red 34, green 51 and blue 68. INDEX16's two pixels are entries 1 and 3 of the same
    // palette as P8's.
    const std::vector<Row> table{
        // P8 through palette 0x04000001: black, white, half-transparent red, green with alpha 0
        {sample::p8_texture, 4, 2, 4, {0, 0,   0, 255, 255, 255, 255, 255, 255, 0,   0,   128, 0, 255, 0, 0,
                                       0, 255, 0, 0,   255, 0,   0,   128, 255, 255, 255, 255, 0, 0,   0, 255}},
        {sample::r8g8b8_texture, 2, 2, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}},
        {0x06000003, 2, 1, 3, {255, 255, 255, 0, 0, 255}},            // R5G6B5: white is 255
        {0x06000004, 2, 1, 4, {3, 2, 1, 0, 6, 5, 4, 255}},            // A8R8G8B8: alpha 0 kept
        {0x06000005, 2, 1, 4, {34, 51, 68, 17, 255, 255, 255, 255}},  // A4R4G4B4
        {0x06000006, 2, 1, 1, {0, 200}},                              // A8: grey
        {0x06000007, 1, 1, 3, {10, 20, 30}},                          // landscape R8G8B8: not swapped
        {0x06000008, 1, 1, 1, {77}},
        {0x0600000D, 2, 1, 4, {255, 255, 255, 255, 0, 255, 0, 0}},  // INDEX16
    };
    for (const auto& row : table) {
        CAPTURE(fernhollow::hex_id(row.id));
        const auto png = picture(row.id);
        // Ends the test case here if the picture is missing, because the checks below dereference
        // it; the captured id tells which row it was.
        REQUIRE(png);
        CHECK(png->width == row.width);
        CHECK(png->height == row.height);
        CHECK(png->channels == row.channels);
        CHECK(png->values == row.values);
    }
    // DXT1's first row: indices 0, 1, 2, 3 of red and blue, within 1 a channel.
    const auto dxt1 = picture(sample::dxt1_texture);
    REQUIRE(dxt1);
    // Indices 2 and 3 are blends of the two end colours: two thirds red with one third blue is
    // 170, 0, 85, and the other way round 85, 0, 170. Thirds may be rounded either way, hence the
    // tolerance of 1. The subtraction is done in int so that a negative difference reaches
    // std::abs intact.
    const Values first_row{255, 0, 0, 255, 0, 0, 255, 255, 170, 0, 85, 255, 85, 0, 170, 255};
    for (std::size_t i = 0; i < first_row.size(); ++i) CHECK(std::abs(int{dxt1->values[i]} - int{first_row[i]}) <= 1);

    // A JPEG texture and an MP3 sound as their bytes; a PCM sound as a WAV file of its own format.
    const auto jpeg = file_contents(folder / "Texture" / "0x0600000C.jpg");
    // The JPEG starts after the texture record's first 24 bytes, and the file must hold the rest
    // unchanged: decoding unwraps it and does not compress it again.
    CHECK(jpeg == record_of(sample::jpeg_texture).substr(24));
    // A sound's format header starts at byte 12 of its record. The MP3's is 30 bytes long, so its
    // data begins at byte 42; the PCM sound's is 18 bytes long, so its samples begin at byte 30.
    CHECK(file_contents(folder / "Wave" / "0x0A000002.mp3") == record_of(sample::mp3_sound).substr(12 + 30));
    const auto wav = file_contents(folder / "Wave" / "0x0A000001.wav");
    const auto pcm = record_of(sample::pcm_sound);
    // RIFF's size counts everything after itself: 4 for WAVE, 8 + 18 for the fmt chunk and 8 +
    // 4000 for the data chunk, 4038 in all. The format header is copied from the record as it
    // stands, so the WAV keeps the sound's own rate and sample size.
    CHECK(wav == fernhollow::tests::RecordBytes{}
                     .raw("RIFF")
                     .u32(4 + 8 + 18 + 8 + 4000)
                     .raw("WAVEfmt ")
                     .u32(18)
                     .raw(pcm.substr(12, 18))
                     .raw("data")
                     .u32(4000)
                     .raw(pcm.substr(30))
                     .str());
    // Everything else as its bytes, a record the library reads read first.
    CHECK(file_contents(folder / "Palette" / "0x04000001.bin") == record_of(sample::palette));
    CHECK(file_contents(folder / "Surface" / "0x08000001.bin") == record_of(sample::surface));

    // One texture on standard output: its PNG file.
    const auto one =
        kilndat({"extract", "textures.dat", fernhollow::hex_id(sample::r8g8b8_texture), "--decode", "--stdout"});
    // Standard output must carry the PNG and nothing else: a status line or a translated line
    // ending would make it differ from the file the first run wrote.
    CHECK(one.exit_status == done);
    CHECK(one.out == file_contents(folder / "Texture" / "0x06000002.png"));
}

TEST_CASE("kilndat extract --decode: a palette looked for in the archives given, a damaged record named and absent")
{
    const ScratchFolder scratch;
    scratch.file("textures.dat", fernhollow::tests::textures_sample());
    scratch.file("highres.dat", fernhollow::tests::highres_sample());
    const auto texture = fs::path{"out"} / "Texture" / "0x06000100.png";

    // The high-resolution texture names a palette its own archive does not hold. The whole message
    // is compared, so the tip that points to --with is held to its wording too.
    const auto alone = kilndat({"extract", "highres.dat", "Texture", "--decode", "--to", "out"});
    CHECK(alone.exit_status == failed);
    CHECK(alone.err ==
          "error: file 0x06000100 of archive \"highres.dat\" is not extracted: its palette 0x0400007E is in "
          "none of the archives given\n\n  tip: give the archive that holds it with --with ARCHIVE: the "
          "portal archive, for a high-resolution archive's textures\n");
    // Has to come before the next run, which writes this very file; here it shows that a texture
    // without its palette leaves no picture behind.
    CHECK_FALSE(fs::exists(texture));
    const auto with =
        kilndat({"extract", "highres.dat", "Texture", "--decode", "--with", "textures.dat", "--to", "out"});
    CAPTURE(with.err);
    CHECK(with.exit_status == done);
    const auto png = read_png(file_contents(texture));
    REQUIRE(png);
    // Two RGBA pixels, opaque yellow and opaque blue. The colours can only come from the palette
    // in textures.dat, so they show that --with was read.
    CHECK(png->values == Values{255, 255, 0, 255, 0, 0, 255, 255});

    // Records that lie: each named with why, none written, the rest written.
    auto spec = fernhollow::tests::textures_sample_spec();
    // Swaps the contents of one file in this test's spec and keeps its id, so the archive written
    // from it is sound and only the record inside is wrong. An id the spec lacks changes nothing.
    const auto replace = [&](std::uint32_t id, std::string record) {
        for (auto& file : spec.files) {
            if (file.id == id) file.contents = std::move(record);
        }
    };
    replace(sample::r8g8b8_texture, fernhollow::tests::texture_record(sample::r8g8b8_texture, 20, 0, 2, ""));
    replace(sample::jpeg_texture, fernhollow::tests::texture_record(sample::jpeg_texture, 500, 0, 0, "not a JPEG"));
    replace(sample::pcm_sound, fernhollow::tests::sound_record(sample::pcm_sound, "short", ""));
    // The layout itself is intact here and one byte follows it. A record must end where its layout
    // does, so even a file that is extracted as its plain bytes is refused.
    replace(sample::surface, record_of(sample::surface) + "x");
    // The palette claims 300 colours of 4 bytes, 1200 bytes, and ends right after the count. The
    // texture added next is sound in itself but needs this palette, so its error has to carry the
    // palette's fault inside its own.
    spec.files.push_back({0x04000009, fernhollow::tests::RecordBytes{}.u32(0x04000009).u32(300).str()});
    spec.files.push_back({0x0600000E, fernhollow::tests::texture_record(0x0600000E, 41, 1, 1, "\1", 0x04000009)});
    scratch.file("lies.dat", fernhollow::tests::write_dat(spec).bytes);
    const auto lies = kilndat({"extract", "lies.dat", "--decode", "--to", "lies"});
    // One damaged record is enough for the failed status, though the run goes on and extracts the
    // others.
    CHECK(lies.exit_status == failed);
    // Each message is looked for by itself, so neither their order nor what else is reported
    // matters here. The bytes left in the palette are counted from the end of its count field,
    // hence 0.
    for (const auto* said : {"file 0x06000002 of archive \"lies.dat\" is damaged and not extracted: its width is 0\n",
                             "file 0x0600000C of archive \"lies.dat\" is damaged and not extracted: its JPEG data does "
                             "not begin with a JPEG's start marker (FF D8)\n",
                             "file 0x0A000001 of archive \"lies.dat\" is damaged and not extracted: its format header "
                             "is 5 bytes, fewer than 16\n",
                             "file 0x08000001 of archive \"lies.dat\" is damaged and not extracted: it goes on for 1 "
                             "byte past its layout's end\n",
                             "file 0x0600000E of archive \"lies.dat\" is not extracted: its palette 0x04000009 cannot "
                             "be used: archive \"lies.dat\" is damaged: file 0x04000009 counts 300 colours, which "
                             "would take 1200 bytes where 0 are left\n"}) {
        CHECK(holds(lies.err, said));
    }
    CHECK_FALSE(fs::exists(fs::path{"lies"} / "Texture" / "0x06000002.png"));
    CHECK_FALSE(fs::exists(fs::path{"lies"} / "Texture" / "0x0600000C.jpg"));
    CHECK_FALSE(fs::exists(fs::path{"lies"} / "Wave" / "0x0A000001.wav"));
    CHECK_FALSE(fs::exists(fs::path{"lies"} / "Surface" / "0x08000001.bin"));
    // The texture before the first damaged one is still written, and the summary below counts
    // extracted files only.
    CHECK(fs::exists(fs::path{"lies"} / "Texture" / "0x06000001.png"));
    CHECK(lies.out == "16 files extracted to \"lies\"\n");

    // --with reads palettes only for --decode.
    const auto without = kilndat({"extract", "highres.dat", "--with", "textures.dat", "--to", "out"});
    // A wrong use of the options has a status of its own, refused, apart from failed, which the
    // runs on missing archives and damaged records end with.
    CHECK(without.exit_status == refused);
    CHECK(holds(without.err, "--with gives archives of what decoded files need, which only --decode reads"));
    // A --with archive that cannot be opened ends it before anything is written.
    const auto missing = kilndat({"extract", "highres.dat", "--decode", "--with", "missing.dat", "--to", "none"});
    CHECK(missing.exit_status == failed);
    CHECK(holds(missing.err, "archive \"missing.dat\" cannot be opened"));
    // Not even the destination folder may exist: the --with archives are opened before it is
    // created.
    CHECK_FALSE(fs::exists("none"));
}

TEST_CASE("kilndat show: a line per file with what it holds, JSON Lines, and a damaged record named with why")
{
    const ScratchFolder scratch;
    scratch.file("textures.dat", fernhollow::tests::textures_sample());
    // Files are chosen by id and by type name in one command. The lines come out in order of id,
    // not of the arguments: Palette is asked for last and printed first.
    const auto shown = kilndat({"show", "textures.dat", "0x06000001", "0x0600000C", "Wave", "Surface", "Palette"});
    CAPTURE(shown.err);
    CHECK(shown.exit_status == done);
    // The sound's length follows from its data: 4000 bytes of one 8-bit channel at 8000 samples a
    // second last 0.50 s. A palette id appears only for a texture that uses one, so the JPEG's
    // line has none.
    CHECK(shown.out == "0x04000001  Palette                  4 colours\n"
                       "0x0400007E  Palette                  2 colours\n"
                       "0x06000001  Texture                  4 x 2, P8, palette 0x04000001\n"
                       "0x0600000C  Texture                  32 x 16, CUSTOM_RAW_JPEG\n"
                       "0x08000001  Surface                  a picture (flags 0x2): surface texture 0x05000001, "
                       "palette 0x04000001\n"
                       "0x0A000001  Wave                     PCM, 1 channel, 8000 Hz, 8 bits, 0.50 s\n"
                       "0x0A000002  Wave                     MP3, 1 channel, 22050 Hz, 0.10 s\n");
    // The same facts as the text line, as one object ending in a newline. Ids stay hex strings,
    // while sizes are numbers.
    const auto json = kilndat({"show", "textures.dat", "0x0600000D", "--json"});
    CHECK(json.out == R"({"archive":"textures.dat","id":"0x0600000D","type":"Texture","width":2,"height":1,)"
                      R"("format":"INDEX16","category":0,"palette":"0x04000001"})"
                      "\n");

    auto spec = fernhollow::tests::textures_sample_spec();
    for (auto& file : spec.files) {
        // Only the pixel data is cut short: 2 x 2 pixels of 3 bytes need 12 bytes and the record
        // holds one.
        if (file.id == sample::r8g8b8_texture)
            file.contents = fernhollow::tests::texture_record(file.id, 20, 2, 2, "x");
    }
    scratch.file("lies.dat", fernhollow::tests::write_dat(spec).bytes);
    // A range includes both its ends. The damaged middle file goes to standard error while its
    // neighbours are still shown, and both streams are compared whole, so neither may leak into
    // the other.
    const auto lies = kilndat({"show", "lies.dat", "0x06000001-0x06000003"});
    CHECK(lies.exit_status == failed);
    CHECK(lies.err == "error: file 0x06000002 of archive \"lies.dat\" is damaged and not shown: it holds 1 byte of "
                      "pixel data, where 2 x 2 R8G8B8 takes 12\n");
    CHECK(lies.out == "0x06000001  Texture                  4 x 2, P8, palette 0x04000001\n"
                      "0x06000003  Texture                  2 x 1, R5G6B5\n");
    // A float that is no number is JSON's null, not a word JSON has no reading of.
    for (auto& file : spec.files) {
        // The last three words are the bits of translucency, luminosity and diffuse: 0x7FC00000 is
        // a NaN, 0x7F800000 is infinity and 0x3F800000 is 1.0. The first two have no JSON number
        // and must become null; the third prints as 1.000000.
        if (file.id == sample::surface) {
            file.contents = fernhollow::tests::RecordBytes{}
                                .u32(0x2)
                                .u32(0x05000001)
                                .u32(sample::palette)
                                .u32(0x7FC00000)
                                .u32(0x7F800000)
                                .u32(0x3F800000)
                                .str();
        }
    }
    scratch.file("floats.dat", fernhollow::tests::write_dat(spec).bytes);
    // The spec still holds the damaged texture from above. Asking for Surface alone keeps it out
    // of this run.
    CHECK(kilndat({"show", "floats.dat", "Surface", "--json"}).out ==
          R"({"archive":"floats.dat","id":"0x08000001","type":"Surface","flags":"0x2","surface_texture":"0x05000001",)"
          R"("palette":"0x04000001","translucency":null,"luminosity":null,"diffuse":1.000000})"
          "\n");
    // What to show is named.
    CHECK(kilndat({"show", "textures.dat"}).exit_status == refused);
}

TEST_CASE("kilndat show: a surface texture, landblocks, their infos and EnvCells, a line each and in JSON")
{
    const ScratchFolder scratch;
    scratch.file("textures.dat", fernhollow::tests::textures_sample());
    // The type name selects every file of that type, here the one surface texture. The text line
    // counts its textures and lists them, and the JSON below gives the same list as an array.
    const auto surface_texture = kilndat({"show", "textures.dat", "SurfaceTexture"});
    CHECK(surface_texture.out == "0x05000001  SurfaceTexture           1 texture: 0x06000001\n");
    CHECK(kilndat({"show", "textures.dat", "SurfaceTexture", "--json"}).out ==
          R"({"archive":"textures.dat","id":"0x05000001","type":"SurfaceTexture","kind":2,"textures":["0x06000001"]})"
          "\n");

    // world.dat: 0x1010's heights (x of the landblock's own, y) are x + 2y, 0 to 24; 0x1110's 8 more, and objects
    // stand on it; 0x1112 is empty; 0x1010's info counts 2 cells, 0x1110's none. An EnvCell beside them.
    auto world = fernhollow::tests::world_sample_spec();
    fernhollow::tests::EnvCellSpec cell;
    // The first of the two cells that 0x1010's info counts, shown below as 0x10100100-0x10100101:
    // a landblock's cells are numbered from 0x0100 under its own upper 16 bits.
    cell.id = 0x10100100;
    cell.surfaces = {0x010C, 0x010D};
    // The record keeps only the low 16 bits; show has to put the type's 0x0D000000 back and print
    // 0x0D0002E6, an id that can be looked up.
    cell.environment = 0x02E6;
    cell.structure = 2;
    cell.frame = {{0, -40, -12}, {-0.707107F, 0, 0, -0.707107F}};
    // These four numbers make one portal, not four, so the line below must say 1 portal.
    cell.portals = {0x0002, 5, 0x0101, 0};
    cell.visible = {0x0101, 0x0102, 0x0103};
    cell.objects = {{0x02000108, {}}};
    world.files.push_back({cell.id, fernhollow::tests::env_cell_record(cell)});
    scratch.file("world.dat", fernhollow::tests::write_dat(world).bytes);
    const auto text = kilndat(
        {"show", "world.dat", "0x10100100", "0x1010FFFE", "0x1010FFFF", "0x1110FFFE", "0x1110FFFF", "0x1112FFFF"});
    CAPTURE(text.err);
    CHECK(text.exit_status == done);
    // Vertex (8, 8) of 0x1010 is 8 + 2 x 8 = 24, its highest. Counts of one take the singular, as
    // in 1 portal, while 0 and 2 take the plural, and an info without cells prints no range, since
    // there is no last cell to name.
    CHECK(text.out == "0x10100100  EnvCell                  environment 0x0D0002E6 structure 2: 2 surfaces, 1 portal, "
                      "3 visible cells, 1 static object\n"
                      "0x1010FFFE  LandblockInfo            2 cells: 0x10100100-0x10100101\n"
                      "0x1010FFFF  Landblock                heights 0 to 24, no objects on it\n"
                      "0x1110FFFE  LandblockInfo            0 cells\n"
                      "0x1110FFFF  Landblock                heights 8 to 32, objects stand on it\n"
                      "0x1112FFFF  Landblock                empty: no land\n");
    const auto json = kilndat({"show", "world.dat", "0x10100100", "0x1010FFFE", "0x1110FFFF", "0x1112FFFF", "--json"});
    // The empty landblock has no lowest, highest or objects members at all, so a reader of the
    // JSON has to look at empty first.
    CHECK(
        json.out ==
        R"({"archive":"world.dat","id":"0x10100100","type":"EnvCell","environment":"0x0D0002E6","structure":2,)"
        R"("surfaces":2,"portals":1,"visible_cells":3,"static_objects":1})"
        "\n"
        R"({"archive":"world.dat","id":"0x1010FFFE","type":"LandblockInfo","cells":2})"
        "\n"
        R"({"archive":"world.dat","id":"0x1110FFFF","type":"Landblock","empty":false,"lowest":8,"highest":32,"objects":true})"
        "\n"
        R"({"archive":"world.dat","id":"0x1112FFFF","type":"Landblock","empty":true})"
        "\n");
}

TEST_CASE("kilndat map: a pixel a vertex, north up, the greater id on a shared edge, nothing where none is held")
{
    const ScratchFolder scratch;
    // Landblocks 0x1010 and 0x1110 (east of it), each vertex (x, y) of its own height: 0x1010's is 3x + 25y + 1,
    // 0x1110's 200 + x + 2y, so that a picture turned, flipped or read across shows. 0x1011 (north of 0x1010)
    // is empty; 0x1210 damaged.
    const auto heights = [](unsigned base, unsigned per_x, unsigned per_y) {
        // A landblock holds 9 x 9 vertices, with y running fastest: index 47 is x 5, y 2, which
        // gives 1 + 15 + 50 = 66 in 0x1010. The greatest heights, 225 and 224 at (8, 8), still fit
        // a byte. The inner lambda copies the three numbers because they are gone once heights
        // returns.
        return [=](unsigned i) { return base + (per_x * (i / 9)) + (per_y * (i % 9)); };
    };
    const auto flat = [](unsigned) { return 0U; };
    fernhollow::tests::DatArchiveSpec spec{.block_size = 256, .data_set = 2, .subset = 1};
    // One landblock of each kind the map meets: two whole ones side by side, one with no contents,
    // and one cut off at byte 200, inside its heights.
    spec.files = {{0x1010FFFF, fernhollow::tests::landblock_record(0x1010FFFF, false, flat, heights(1, 3, 25))},
                  {0x1110FFFF, fernhollow::tests::landblock_record(0x1110FFFF, false, flat, heights(200, 1, 2))},
                  {0x1011FFFF, ""},
                  {0x1210FFFF, fernhollow::tests::landblock_record(0x1210FFFF, 30).substr(0, 200)}};
    scratch.file("cell.dat", fernhollow::tests::write_dat(spec).bytes);
    const auto drawn = kilndat({"map", "cell.dat", "--to", "world.png"});
    // The status is failed although the picture is written: the damaged landblock is reported and
    // left out, and the others are still drawn. The count below covers neither it nor the empty
    // one.
    CHECK(drawn.exit_status == failed);
    CHECK(drawn.err == "error: file 0x1210FFFF of archive \"cell.dat\" is damaged and not drawn: it ends at byte 200, "
                       "inside its heights\n");
    CHECK(drawn.out == "2 landblocks drawn into \"world.png\"\n");
    const auto png = read_png(file_contents("world.png"));
    REQUIRE(png);
    // Landblocks 0 to 254 are 8 steps wide and share their edge vertices, so a side has 255 x 8 +
    // 1 = 2041 pixels. The size does not depend on how few landblocks are held.
    CHECK(png->width == 2041);
    CHECK(png->height == 2041);
    // The pixel lookup below steps two values at a time, a grey height and an alpha, so any other
    // count would make it read the wrong values.
    REQUIRE(png->channels == 2);
    // The pixel at (column, row) of the map.
    const auto pixel = [&](unsigned column, unsigned row) {
        // Widening row first makes the whole sum std::size_t. Pixel (128, 1912) starts at (1912 x
        // 2041 + 128) x 2 = 7805040.
        const auto at = (std::size_t{row} * 2041 + column) * 2;
        return Values{png->values[at], png->values[at + 1]};
    };
    // Vertex (vx, vy) of landblock (x, y) is at column 8x + vx and row 2040 - (8y + vy): 0x1010's vertices at
    // columns 128 to 136, rows 1912 down to 1904.
    struct Vertex {
        unsigned column, row;
        std::uint8_t height;
    };
    // On the shared edge the two landblocks disagree on purpose: at (136, 1912) 0x1010 alone would
    // give 3 x 8 + 1 = 25, and at (136, 1907) it would give 150. Finding 200 and 210 there shows
    // that 0x1110 wins. The unequal steps east and north catch swapped axes.
    const std::vector<Vertex> table{
        {128, 1912, 1},                   // 0x1010's south-west corner, (0, 0)
        {129, 1912, 4},                   // (1, 0): a step east
        {128, 1911, 26},                  // (0, 1): a step north
        {130, 1907, 3 * 2 + 25 * 5 + 1},  // (2, 5)
        {135, 1910, 3 * 7 + 25 * 2 + 1},  // (7, 2)
        {135, 1904, 3 * 7 + 25 * 8 + 1},  // (7, 8): its north edge, 0x1011 being empty
        {136, 1912, 200},                 // (8, 0): the edge shared with 0x1110, the greater id's, its (0, 0)
        {136, 1907, 200 + 2 * 5},         // the same edge at y 5
        {141, 1909, 200 + 5 + 2 * 3},     // 0x1110's (5, 3)
        {144, 1904, 200 + 8 + 2 * 8},     // 0x1110's north-east corner, (8, 8)
    };
    for (const auto& vertex : table) {
        CAPTURE(vertex.column);
        CAPTURE(vertex.row);
        // Alpha 255 marks a vertex that some landblock holds, which tells a height of 0 from no
        // land at all.
        CHECK(pixel(vertex.column, vertex.row) == Values{vertex.height, 255});
    }
    // Column 144 is the last that 0x1110 reaches, so 145 could only come from the damaged
    // landblock; none of the heights before its cut may be drawn.
    CHECK(pixel(145, 1912) == Values{0, 0});  // east of 0x1110: 0x1210 gave nothing
    // One row north of 0x1010's top edge at row 1904, which is itself drawn because the empty
    // landblock does not claim it.
    CHECK(pixel(130, 1903) == Values{0, 0});  // inside the empty landblock
    CHECK(pixel(0, 0) == Values{0, 0});
    std::size_t held = 0;
    // Starts at 1 and steps by 2 to visit the alpha values only.
    for (std::size_t i = 1; i < png->values.size(); i += 2) held += png->values[i] == 255 ? 1 : 0;
    // Two 9 x 9 landblocks that share one column cover 9 + 9 - 1 = 17 columns of 9 rows, 153
    // pixels. Counting over the whole map catches stray pixels that the points checked above would
    // miss.
    CHECK(held == 9 * 17);

    // The picture is kept unless --force; a portal archive has no landblocks to draw.
    const auto kept = kilndat({"map", "cell.dat", "--to", "world.png"});
    // The picture from the first run is still there, so this one has to stop at it and name the
    // option that would replace it.
    CHECK(kept.exit_status == failed);
    CHECK(holds(kept.err, "\"world.png\" exists; --force writes over it"));
    CHECK(kilndat({"map", "cell.dat", "--to", "world.png", "--force"}).out ==
          "2 landblocks drawn into \"world.png\"\n");
    // A folder at the name is never written over, and no tip says --force would.
    fs::create_directory("folder.png");
    // Both runs must end with the same message: --force replaces a file but does not turn a folder
    // into something that can be replaced.
    for (const bool force : {false, true}) {
        CAPTURE(force);
        Argv args{"map", "cell.dat", "--to", "folder.png"};
        if (force) args.emplace_back("--force");
        const auto folder = kilndat(args);
        CHECK(folder.exit_status == failed);
        CHECK(holds(folder.err, "\"folder.png\" is a folder, which is not written over"));
    }
    scratch.file("textures.dat", fernhollow::tests::textures_sample());
    const auto portal = kilndat({"map", "textures.dat", "--to", "portal.png"});
    // The command line itself is in order, and the archive's kind is known only once it has been
    // opened, so this is a failure and not a refusal. No picture may be left behind.
    CHECK(portal.exit_status == failed);
    CHECK(portal.err == "error: archive \"textures.dat\" is a portal archive; map draws a cell archive's landblocks\n");
    CHECK_FALSE(fs::exists("portal.png"));
    // Without --to there is no name to write the picture to, which the arguments alone show, so
    // the command is refused.
    CHECK(kilndat({"map", "cell.dat"}).exit_status == refused);
}
