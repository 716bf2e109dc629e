// kilndat extract --decode and show of models as people run them: GfxObjs, Setups, Environments and EnvCells,
// their surfaces and pictures in another archive, some of what they need missing and some damaged.
#include "support/contents_samples.hpp"
#include "support/exit_codes.hpp"
#include "support/file_contents.hpp"
#include "support/model_records.hpp"
#include "support/run_process.hpp"
#include "support/scratch_folder.hpp"

#include <doctest/doctest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using fernhollow::tests::file_contents;
using fernhollow::tests::ProcessResult;
using fernhollow::tests::ScratchFolder;
namespace m = fernhollow::tests::models_sample;

namespace {

using namespace fernhollow::tests::exit_code;

ProcessResult kilndat(const std::vector<std::string>& args)
{
    // run_process needs no qualifier: its StandardOutput argument is of a type in
    // fernhollow::tests, and argument-dependent lookup finds the function there.
    return run_process(KILNDAT_EXECUTABLE, args, fernhollow::tests::StandardOutput::Captured);
}

// An empty part is found in any text, so a check with one would pass whatever the text is.
bool holds(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

// A .glb file's JSON chunk, as text.
std::string json_of(const fs::path& path)
{
    // A .glb starts with a header of 12 bytes, then the first chunk's length at 12 and its type at
    // 16, so the JSON itself starts at 20. Hence the 20 bytes asked for before anything is read.
    const auto bytes = file_contents(path);
    REQUIRE(bytes.size() >= 20);
    REQUIRE(bytes.substr(0, 4) == "glTF");
    std::uint32_t length = 0;
    // Copied rather than read through a cast pointer: the string's characters carry no promise of
    // alignment for a 32-bit number.
    std::memcpy(&length, bytes.data() + 12, 4);
    // Widened before the sum. In 32 bits a length of 0xFFFFFFFF plus 20 would wrap to 19 and pass;
    // widened to 64 bits it fails, and the case stops here.
    REQUIRE(20 + std::size_t{length} <= bytes.size());
    // The chunk is padded with spaces to a multiple of four bytes, so the text may end in some.
    // The callers look for parts of it and never compare the whole.
    return bytes.substr(20, length);
}

// The three archives the cases name by relative path. A case that needs a changed models.dat or
// rooms.dat writes it again under the same name after this call, and keeps textures.dat as it is
// here.
void write_samples(const ScratchFolder& scratch)
{
    scratch.file("textures.dat", fernhollow::tests::textures_sample());
    scratch.file("models.dat", fernhollow::tests::write_dat(fernhollow::tests::models_sample_spec()).bytes);
    scratch.file("rooms.dat", fernhollow::tests::write_dat(fernhollow::tests::rooms_sample_spec()).bytes);
}

// Starts with the newline that ends the error line before it, so an expected message that the tip
// follows stops short of its own newline. It is made a std::string where used, to be joined to
// literals with +.
constexpr std::string_view tip = "\n\n  tip: give the archive that holds it with --with ARCHIVE: the portal archive\n";

}  // namespace

TEST_CASE("kilndat extract --decode: models as glTF files, parts placed, what they need had from --with")
{
    const ScratchFolder scratch;
    write_samples(scratch);
    // --with only lends an archive to look things up in: nothing of textures.dat is extracted, as
    // the count of six below shows.
    const auto run = kilndat({"extract", "models.dat", "GfxObj", "Setup", "Environment", "--decode", "--with",
                              "textures.dat", "--to", "out"});
    // The one model that needs what no archive holds: named once, written without it.
    CHECK(run.exit_status == failed);
    CHECK(run.err == "error: file 0x02000002 of archive \"models.dat\" needs GfxObj 0x010000FF, which is in none of "
                     "the archives given: it and every other model that needs it are written without it" +
                         std::string{tip});
    // Three GfxObjs, two Setups and an Environment. The Setup written without its part counts as
    // extracted; only the exit status and the error tell of the gap.
    CHECK(run.out == "6 files extracted to \"out\"\n");
    for (const auto* name : {"GfxObj/0x01000001.glb", "GfxObj/0x01000002.glb", "GfxObj/0x01000003.glb",
                             "Setup/0x02000001.glb", "Setup/0x02000002.glb", "Environment/0x0D000001.glb"}) {
        CAPTURE(name);
        CHECK(fs::is_regular_file(fs::path{"out"} / name));
    }
    // The Setup's parts by its Resting frame: the cube once a mesh for both of its parts, the third scaled and
    // turned a half about z, each under the root that turns z up into y up.
    const auto setup = json_of("out/Setup/0x02000001.glb");
    // A glTF rotation is x, y, z, w: this one is a quarter turn back about x, which takes (0,0,1)
    // to (0,1,0). The root is node 0 and the parts follow in order, hence children 1 to 3. Part 0
    // is neither turned nor scaled, and its node says nothing of either.
    CHECK(holds(setup, R"("nodes":[{"name":"0x02000001","rotation":[-0.7071068,0,0,0.7071068],"children":[1,2,3]},)"
                       R"({"name":"part 0 0x01000001","mesh":0,"translation":[0,0,1]},)"));
    // Mesh 0 again, as for part 0: the scale and the turn are the node's, so the cube's geometry
    // is not stored a second time.
    CHECK(holds(setup, R"({"name":"part 2 0x01000001","mesh":0,"translation":[0,0,3],"rotation":[0,0,1,0],)"
                       R"("scale":[0.5,0.5,0.5]})"));
    // The text looked for stops at the bracket, so the numbers of this rotation are not checked.
    CHECK(holds(setup, R"({"name":"part 1 0x01000002","mesh":1,"translation":[0,4,0],"rotation":[)"));
    // The missing part's node left out, the cube's kept.
    const auto missing = json_of("out/Setup/0x02000002.glb");
    // The last bracket closes the list of nodes. With the single child, it shows that nothing
    // stands in for the missing part, not merely that the cube is there.
    CHECK(holds(missing, R"("children":[1]},{"name":"part 0 0x01000001","mesh":0}])"));
    // Four materials, each picture once: the cube's top (0x08000001's P8 texture, whose palette has alpha) and the
    // panes' clipped back.
    CHECK(holds(setup, R"({"name":"0x08000001","pbrMetallicRoughness":{"baseColorTexture":{"index":0},)"
                       R"("metallicFactor":0},"alphaMode":"BLEND","extras":{"luminosity":0,"diffuse":1}})"));
    CHECK(holds(setup, R"("alphaMode":"MASK","alphaCutoff":0.5)"));
    // The closing bracket matters here too: four materials, and no third texture.
    CHECK(holds(setup, R"("textures":[{"sampler":0,"source":0},{"sampler":0,"source":1}])"));
    // A GfxObj that draws nothing: a root without a mesh, and no buffer.
    const auto nothing = json_of("out/GfxObj/0x01000003.glb");
    CHECK(holds(nothing, R"("nodes":[{"name":"0x01000003","rotation":[-0.7071068,0,0,0.7071068]}])"));
    // glTF allows no empty list of buffers, so with no geometry the key has to be left out
    // altogether.
    CHECK_FALSE(holds(nothing, "buffers"));
    // The room's structures, named by their keys; the one that draws nothing has no mesh.
    const auto room = json_of("out/Environment/0x0D000001.glb");
    CHECK(holds(room, R"({"name":"structure 2","mesh":0},{"name":"structure 5"}])"));
    // A structure's polygons give places in a list of surfaces that the cell brings. An
    // Environment by itself has no such list, so there is nothing to make a material from.
    CHECK_FALSE(holds(room, "materials"));

    // Written again, the same bytes: nothing in a file depends on the run.
    CHECK(kilndat({"extract", "models.dat", "0x02000001", "--decode", "--with", "textures.dat", "--to", "again"})
              .exit_status == done);
    // The first run wrote six files and reported an error, the second wrote this one alone: the
    // bytes depend neither on what else is extracted nor on the order of the work.
    CHECK(file_contents("again/Setup/0x02000001.glb") == file_contents("out/Setup/0x02000001.glb"));
}

TEST_CASE("kilndat extract --decode: what models need and cannot have is named once, and the models written")
{
    const ScratchFolder scratch;
    write_samples(scratch);
    // Without textures.dat: the cube's picture surface is missing, and so is the clipped one's surface texture;
    // each is said once, though three models need them, and with one tip.
    const auto run = kilndat({"extract", "models.dat", "0x01000001-0x02000001", "--decode", "--to", "out"});
    CHECK(run.exit_status == failed);
    // All of standard error is compared, so order counts: by file id, each lack charged to the
    // first model that meets it. The tip comes after the first error only, and the second ends in
    // a plain newline.
    CHECK(run.err ==
          "error: file 0x01000001 of archive \"models.dat\" needs Surface 0x08000001, which is in none of the archives "
          "given: it and every other model that needs it are written without it" +
              std::string{tip} +
              "error: file 0x01000002 of archive \"models.dat\" needs SurfaceTexture 0x05000001, which is in none of "
              "the archives given: it and every other model that needs it are written without it\n");
    // The range ends at 0x02000001: three GfxObjs and one Setup. 0x02000002, whose part is in no
    // archive, is outside it and adds no error.
    CHECK(run.out == "4 files extracted to \"out\"\n");
    // The missing surface's material: its name, and no picture.
    CHECK(holds(json_of("out/GfxObj/0x01000001.glb"),
                R"("materials":[{"name":"0x08000001","pbrMetallicRoughness":{"metallicFactor":0}},)"));

    // A room without its environment: the cell and its objects' nodes are written, the geometry is not.
    const auto cell = kilndat({"extract", "rooms.dat", "EnvCell", "--decode", "--to", "cells"});
    CHECK(cell.exit_status == failed);
    // Only this error is looked for: the cell's objects are in models.dat, which is not given
    // either.
    CHECK(holds(cell.err, "error: file 0x10100100 of archive \"rooms.dat\" needs Environment 0x0D000001, which is in "
                          "none of the archives given"));
    const auto bare = json_of("cells/EnvCell/0x10100100.glb");
    // The name is followed at once by the translation. With the environment at hand, "mesh":0
    // stands between them, as checked further down.
    CHECK(holds(bare, R"({"name":"0x0D000001 structure 2","translation":[10,20,0],"rotation":[0,0,)"));
    // With both archives: nothing missing.
    const auto whole = kilndat({"extract", "rooms.dat", "EnvCell", "--decode", "--with", "models.dat", "--with",
                                "textures.dat", "--to", "all"});
    CHECK(whole.err.empty());
    CHECK(whole.exit_status == done);
    const auto json = json_of("all/EnvCell/0x10100100.glb");
    CHECK(holds(json, R"({"name":"0x0D000001 structure 2","mesh":0,"translation":[10,20,0],"rotation":[0,0,)"));
    // The Setup's node has no mesh of its own: it places the whole, and its three parts hang under
    // it as nodes 3 to 5.
    CHECK(holds(json, R"({"name":"0x02000001","translation":[11,21,0],"children":[3,4,5]})"));
    // The room is mesh 0, so the Setup's cube and panes come to 1 and 2. This object, standing by
    // itself, names 2 again: a GfxObj's mesh is shared between a Setup's parts and a cell's
    // objects.
    CHECK(holds(json, R"({"name":"0x01000002","mesh":2,"translation":[12,22,0],"rotation":[0,0,1,0]})"));
    // The floor's polygon takes the cell's surface 1, 0x08000001.
    CHECK(holds(json, R"("materials":[{"name":"0x08000001",)"));
}

// Unlike something missing, which leaves a gap in a model that is still written, a reference that
// is wrong between records at hand keeps that model's file from being written at all.
TEST_CASE("kilndat extract --decode: a damaged model is named and not written, the others are")
{
    const ScratchFolder scratch;
    write_samples(scratch);
    auto models = fernhollow::tests::models_sample_spec();
    using fernhollow::tests::GfxObjSpec;
    GfxObjSpec far{.id = 0x01000010, .surfaces = {m::colour}};
    far.vertices = {{{0, 0, 0}, {0, 0, 1}, {}}, {{1, 0, 0}, {0, 0, 1}, {}}, {{0, 1, 0}, {0, 0, 1}, {}}};
    // Three vertices are numbered 0 to 2, so 9 is past the end. The rest of the record is kept
    // plain, so that this is what gets reported.
    far.drawing = {{.key = 0, .vertices = {0, 1, 9}, .positive_uvs = {0, 0, 0}}};
    models.files.push_back({far.id, fernhollow::tests::gfx_obj_record(far)});
    scratch.file("models.dat", fernhollow::tests::write_dat(models).bytes);
    auto rooms = fernhollow::tests::rooms_sample_spec();
    // Environment 1 is the one the messages call 0x0D000001. Its structures have the keys 2 and 5,
    // so 7 names none of them.
    fernhollow::tests::EnvCellSpec elsewhere{
        .id = 0x10100101, .flags = 0, .surfaces = {1, 2}, .environment = 1, .structure = 7};
    // The structure exists, but its polygon 0 wants surface 1, counted from 0, and a list of one
    // surface has only surface 0.
    fernhollow::tests::EnvCellSpec too_few{
        .id = 0x10100102, .flags = 0, .surfaces = {1}, .environment = 1, .structure = 2};
    rooms.files.push_back({elsewhere.id, fernhollow::tests::env_cell_record(elsewhere)});
    rooms.files.push_back({too_few.id, fernhollow::tests::env_cell_record(too_few)});
    scratch.file("rooms.dat", fernhollow::tests::write_dat(rooms).bytes);

    const auto run = kilndat({"extract", "models.dat", "GfxObj", "--decode", "--with", "textures.dat", "--to", "out"});
    CHECK(run.exit_status == failed);
    CHECK(run.err == "error: file 0x01000010 of archive \"models.dat\" is damaged and not extracted: its drawing "
                     "polygon 0 names vertex 9, and there are 3 vertices\n");
    CHECK(run.out == "3 files extracted to \"out\"\n");
    CHECK_FALSE(fs::exists("out/GfxObj/0x01000010.glb"));

    const auto cells = kilndat(
        {"extract", "rooms.dat", "EnvCell", "--decode", "--with", "models.dat", "--with", "textures.dat", "--to", "c"});
    CHECK(cells.exit_status == failed);
    CHECK(cells.err == "error: file 0x10100101 of archive \"rooms.dat\" is damaged and not extracted: its cell "
                       "structure 7 is none of environment 0x0D000001's\n"
                       "error: file 0x10100102 of archive \"rooms.dat\" is damaged and not extracted: its cell "
                       "structure 2's polygon 0's positive surface is 1, and it lists 1 surface\n");
    CHECK(fs::exists("c/EnvCell/0x10100100.glb"));
    CHECK_FALSE(fs::exists("c/EnvCell/0x10100101.glb"));
    CHECK_FALSE(fs::exists("c/EnvCell/0x10100102.glb"));
}

TEST_CASE("kilndat show: models, Setups, rooms and levels of detail, a line each and in JSON")
{
    const ScratchFolder scratch;
    auto models = fernhollow::tests::models_sample_spec();
    fernhollow::tests::RecordBytes degrade;
    // The id and the number of levels, then five fields for each level: a model's id, a whole
    // number and three floats. Of a level, show prints only the model's id.
    degrade.u32(0x11000001)
        .u32(2)
        .u32(m::cube)
        .u32(1)
        .f32(0)
        .f32(10)
        .f32(25)
        .u32(m::panes)
        .u32(1)
        .f32(25)
        .f32(50)
        .f32(100);
    models.files.push_back({0x11000001, degrade.str()});
    scratch.file("models.dat", fernhollow::tests::write_dat(models).bytes);
    scratch.file("rooms.dat", fernhollow::tests::write_dat(fernhollow::tests::rooms_sample_spec()).bytes);
    // show is given no other archive and still ends well: it prints the ids a record names without
    // looking them up. Ranges and type names may be mixed, and the lines come out in order of id.
    const auto text = kilndat({"show", "models.dat", "0x01000001-0x02000001", "Environment", "DegradeInfo"});
    CHECK(text.exit_status == done);
    CHECK(text.out ==
          "0x01000001  GfxObj                   flags 0x2: 2 surfaces, 24 vertices, 6 drawing polygons (12 triangles), "
          "0 physics polygons\n"
          "0x01000002  GfxObj                   flags 0x2: 3 surfaces, 8 vertices, 4 drawing polygons (9 triangles), "
          "0 physics polygons\n"
          "0x01000003  GfxObj                   flags 0x0: 0 surfaces, 0 vertices, 0 drawing polygons (0 triangles), "
          "0 physics polygons\n"
          "0x02000001  Setup                    3 parts, 2 placement frames (Default, Resting), with default scales\n"
          "0x0D000001  Environment              2 cell structures: 2, 5\n"
          "0x11000001  DegradeInfo              2 levels: 0x01000001, 0x01000002\n");
    const auto json = kilndat({"show", "models.dat", "0x01000002", "0x02000001", "--json"});
    // One object a line. Ids are strings in hex, and surfaces keep the record's order (4, 3, 2),
    // unsorted. Placements are numbers here, 0 and 101, where the text form says Default and
    // Resting.
    CHECK(json.out ==
          R"({"archive":"models.dat","id":"0x01000002","type":"GfxObj","flags":"0x2","surfaces":["0x08000004",)"
          R"("0x08000003","0x08000002"],"vertices":8,"drawing_polygons":4,"triangles":9,"physics_polygons":0,)"
          R"("degrade":null})"
          "\n"
          R"({"archive":"models.dat","id":"0x02000001","type":"Setup","parts":["0x01000001","0x01000002",)"
          R"("0x01000001"],"placements":[0,101],"parents":false,"scales":true})"
          "\n");
    const auto cell = kilndat({"show", "rooms.dat", "EnvCell"});
    CHECK(cell.out == "0x10100100  EnvCell                  environment 0x0D000001 structure 2: 2 surfaces, 0 portals, "
                      "0 visible cells, 2 static objects\n");
}

TEST_CASE(
    "kilndat extract --decode: a room whose objects would make a file of more than a million nodes is not written")
{
    const ScratchFolder scratch;
    write_samples(scratch);
    // A Setup of 600 parts, and a cell of 1,700 of it: 1,020,001 nodes, from 90 kB of records.
    auto models = fernhollow::tests::models_sample_spec();
    // All 600 parts are the same cube, so its mesh could be shared: it is the nodes, one for each
    // part placed, that grow.
    fernhollow::tests::SetupSpec many{.id = 0x02000010, .parts = std::vector<std::uint32_t>(600, m::cube)};
    models.files.push_back({many.id, fernhollow::tests::setup_record(many)});
    scratch.file("models.dat", fernhollow::tests::write_dat(models).bytes);
    auto rooms = fernhollow::tests::rooms_sample_spec();
    fernhollow::tests::EnvCellSpec crowded{
        .id = 0x10100103, .flags = 0x2, .surfaces = {1, 2}, .environment = 1, .structure = 2};
    // 1700 times 600 is 1,020,000 nodes for the parts alone, over the limit before the room's own
    // node is counted. Every object has the same default place, as only their number matters.
    crowded.objects.assign(1700, {many.id, {}});
    rooms.files.push_back({crowded.id, fernhollow::tests::env_cell_record(crowded)});
    scratch.file("rooms.dat", fernhollow::tests::write_dat(rooms).bytes);
    const auto run = kilndat(
        {"extract", "rooms.dat", "EnvCell", "--decode", "--with", "models.dat", "--with", "textures.dat", "--to", "c"});
    CHECK(run.exit_status == failed);
    // The message does not say damaged, as it does for bad references: the records are sound, and
    // the limit is kilndat's own.
    CHECK(run.err == "error: file 0x10100103 of archive \"rooms.dat\" is not extracted: its model would be a glTF file "
                     "of more than 1000000 nodes, more than kilndat writes\n");
    // The sample's own cell, 0x10100100, is still written: one refused room does not stop the run.
    CHECK(run.out == "1 file extracted to \"c\"\n");
    CHECK_FALSE(fs::exists("c/EnvCell/0x10100103.glb"));
}
