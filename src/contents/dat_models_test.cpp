/*
 * Builds GfxObj, Setup, Environment and EnvCell records as raw bytes, reads them back and checks
 * the values, or the exact words of the damage, that come out; packed counts are tested the same
 * way first. A case fills a spec with plain values, a record writer turns it into a string,
 * record_bytes lends that string as a span, and the reader returns a std::expected. Damaged
 * records are either good ones with one thing altered or bytes laid by hand, so the offsets and
 * sizes in the expected texts follow from the layout of the specs built here. The cases share no
 * mutable state, but within a case one spec is often changed step by step, so the order of those
 * steps counts.
 */
#include <fernhollow-tools/dat_models.hpp>

#include "contents/content_reader.hpp"
#include "contents/geometry.hpp"
#include "support/model_records.hpp"

#include <doctest/doctest.h>

#include <limits>
#include <string>
#include <vector>

namespace models_test {

using namespace fernhollow;
using namespace fernhollow::tests;

// Copies nothing: the span points into the string, which must stay alive and unchanged for as long
// as the span is read.
std::span<const std::byte> record_bytes(const std::string& record)
{
    return std::as_bytes(std::span{record});
}

// The damage's text, as Corruption says it.
template <typename Value>
std::string damage_of(const std::expected<Value, DatFileFault>& read)
{
    // Both checks must stop the case when they fail: error() may be asked only of an expected that
    // holds no value, and damage has to be present before it is followed.
    REQUIRE_FALSE(read);
    REQUIRE(read.error().damage);
    return read.error().damage->text();
}

// The four vertices of the page's GfxObj 0x010005E8: the first as it gives it, the rest a square's corners.
std::vector<VertexSpec> square()
{
    // One UV to a vertex, so in the reader's flat UV list vertex n's UV lies at index n. A vertex
    // written from this takes 36 bytes: 28 fixed and 8 for its UV.
    return {{{0.05F, 0, -0.0759375F}, {0, -1, 0}, {{1, 1}}},
            {{0.05F, 0, 0.1F}, {0, -1, 0}, {{1, 0}}},
            {{0, 0, 0.1F}, {0, -1, 0}, {{0, 0}}},
            {{0, 0, -0.0759375F}, {0, -1, 0}, {{0, 1}}}};
}

// The good model that the other GfxObj cases alter, built afresh on each call so that a change in
// one place cannot reach another. Its record is 244 bytes: 13 for id, flags, surface count and
// surface, 8 for vertex type and count, 144 for vertices, 12 for the sort centre, 1 for the
// polygon count, 24 for the polygon and 42 for the tree. gfx_obj_lies relies on these sizes, so a
// surface, vertex or polygon more here moves the offsets and byte counts it expects.
GfxObjSpec real_gfx_obj()
{
    GfxObjSpec spec;
    spec.id = 0x010005E8;
    spec.flags = 0x2;
    spec.surfaces = {0x080001B8};
    spec.vertices = square();
    spec.sort_centre = {0.024821F, 0, 0.0127083F};
    spec.drawing = {{.key = 0, .vertices = {0, 1, 2, 3}, .positive_uvs = {0, 0, 0, 0}}};
    RecordBytes tree;
    // The tag, then the plane's four floats, the sphere's four, a count of one polygon and that
    // polygon's index: 4 + 16 + 16 + 4 + 2 = 42 bytes.
    tree.u32(bpol).f32(0).f32(-1).f32(0).f32(0).f32(0.025F).f32(0).f32(0.0127F).f32(0.126001F).u32(1).u16(0);
    spec.drawing_tree = tree.str();
    return spec;
}

TEST_CASE("packed counts: one, two and four bytes as their first byte says")
{
    struct Row {
        std::vector<unsigned> bytes;
        std::uint32_t value;
    };
    // A first byte below 0x80 is the value itself. With top bits 10 it is the high part of 14
    // bits: 0x81 0x02 gives 0x01 << 8 | 0x02 = 0x102. With top bits 11 four bytes give 30 bits,
    // and the last two are a little-endian half: 0xC1 0x02 0x04 0x03 gives 0x0102 << 16 | 0x0304.
    // The rows include the lowest and highest value of each form.
    const std::vector<Row> table{
        {{0x00}, 0},
        {{0x7F}, 0x7F},
        {{0x80, 0x80}, 0x80},
        {{0x81, 0x02}, 0x102},
        {{0xBF, 0xFF}, 0x3FFF},
        {{0xC0, 0x00, 0x00, 0x40}, 0x4000},
        {{0xC1, 0x02, 0x04, 0x03}, 0x01020304},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0x3FFFFFFF},
    };
    for (const auto& row : table) {
        RecordBytes bytes;
        for (const auto b : row.bytes) bytes.u8(b);
        ContentReader in{0x01000001, record_bytes(bytes.str())};
        CHECK(read_packed(in, "count") == row.value);
        CHECK(in.intact());
        // With the value right, this also proves the length: a form read a byte too short would
        // leave bytes here.
        CHECK(in.remaining() == 0);
    }
    // Our own writer's forms, read back at each boundary.
    for (const std::uint32_t value : {0U, 0x7FU, 0x80U, 0x3FFFU, 0x4000U, 0x3FFFFFFFU}) {
        RecordBytes bytes;
        packed(bytes, value);
        ContentReader in{0x01000001, record_bytes(bytes.str())};
        CHECK(read_packed(in, "count") == value);
    }
}

TEST_CASE("GfxObj: the page's real model read back to the values it gives")
{
    const auto record = gfx_obj_record(real_gfx_obj());
    const auto read = read_gfx_obj(0x010005E8, record_bytes(record));
    // The ternary keeps error() from being called on a read that succeeded; the later checks of
    // this kind do the same. REQUIRE ends the case on damage, so the lines below may follow read.
    REQUIRE_MESSAGE(read, (read ? "" : read.error().damage->text()));
    CHECK(read->id == 0x010005E8);
    CHECK(read->flags == 0x2);
    CHECK(read->surfaces == std::vector<std::uint32_t>{0x080001B8});
    REQUIRE(read->vertices.vertices.size() == 4);
    const auto& first = read->vertices.vertices[0];
    CHECK(first.position == DatVector3{0.05F, 0, -0.0759375F});
    CHECK(first.normal == DatVector3{0, -1, 0});
    CHECK(first.uv_count == 1);
    // A vertex holds no UVs itself, just where its own begin in the shared list and how many there
    // are.
    CHECK(read->vertices.uvs[first.first_uv] == DatUv{1, 1});
    CHECK(read->vertices.vertices[3].first_uv == 3);
    CHECK(read->vertices.uvs[3] == DatUv{0, 1});
    CHECK(read->sort_centre == DatVector3{0.024821F, 0, 0.0127083F});
    REQUIRE(read->drawing.polygons.size() == 1);
    const auto& polygon = read->drawing.polygons[0];
    CHECK(polygon.vertex_count == 4);
    CHECK(polygon.sides == 0);
    CHECK(polygon.positive_surface == 0);
    CHECK(polygon.has_positive_uvs);
    CHECK_FALSE(polygon.has_negative_uvs);
    // Vertex ids are pooled as well: a polygon keeps its first index into this list and its vertex
    // count.
    CHECK(read->drawing.vertex_ids == std::vector<std::int16_t>{0, 1, 2, 3});
    CHECK(read->physics_polygons == 0);
    // The flags are 0x2 alone, so neither physics polygons nor a degrade id are in the record; the
    // reader must report none instead of taking the bytes that follow for them.
    CHECK_FALSE(read->degrade_id);
}

TEST_CASE("GfxObj: physics before drawing, UVs on either side or none, a degrade id")
{
    auto spec = real_gfx_obj();
    // Each bit announces a part of the record: 0x1 the physics polygons and tree, 0x2 the drawing
    // ones, 0x8 the degrade id. The matching fields are filled in below.
    spec.flags = 0x1 | 0x2 | 0x8;
    spec.surfaces = {0x08000001, 0x08000002};
    spec.physics = {{.key = 7, .vertices = {0, 1, 2}, .positive_uvs = {0, 0, 0}},
                    {.key = 8, .stippling = 0x4, .vertices = {1, 2, 3}}};
    // Physics polygons are stepped over: one naming no vertex and no surface is no fault.
    spec.physics.push_back({.key = 9, .positive_surface = 40, .vertices = {99, 98, 97}, .positive_uvs = {5, 5, 5}});
    RecordBytes physics_tree;  // a node with both children: two leaves
    // The plane comes before the two children and the sphere after them, so the last four floats
    // belong to this node and not to the second leaf.
    physics_tree.u32(bpin_both).f32(0).f32(0).f32(1).f32(0);
    physics_tree.raw(physics_leaf()).raw(physics_leaf()).f32(0).f32(0).f32(0).f32(1);
    spec.physics_tree = physics_tree.str();
    spec.drawing = {
        // both sides, the back its own: negative UVs after the positive ones
        {.key = 0,
         .sides = 2,
         .positive_surface = 0,
         .negative_surface = 1,
         .vertices = {0, 1, 2},
         .positive_uvs = {0, 0, 0},
         .negative_uvs = {0, 0, 0}},
        // no positive UVs, and sides 2 without negative ones
        {.key = 1,
         .stippling = 0x4 | 0x8,
         .sides = 2,
         .positive_surface = 1,
         .negative_surface = 0,
         .vertices = {0, 2, 3}},
        // sides 1: the back as the front, no negative UVs read though stippling lacks 0x8
        {.key = 2, .sides = 1, .positive_surface = 1, .vertices = {3, 2, 1, 0}, .positive_uvs = {0, 0, 0, 0}},
    };
    spec.drawing_tree = drawing_leaf({0, 1, 2});
    spec.degrade = 0x11000042;
    const auto record = gfx_obj_record(spec);
    const auto read = read_gfx_obj(0x010005E8, record_bytes(record));
    REQUIRE_MESSAGE(read, (read ? "" : read.error().damage->text()));
    // Three with the polygon that names vertices 97 to 99: physics polygons are counted and passed
    // by, and their indices are not held against the vertex or surface lists.
    CHECK(read->physics_polygons == 3);
    REQUIRE(read->drawing.polygons.size() == 3);
    const auto& polygons = read->drawing.polygons;
    // Which UV lists follow a polygon's vertex ids depends on both fields: stippling 0x4 drops the
    // positive list, and a negative list is there when sides is 2 and stippling lacks 0x8. A wrong
    // choice would shift the polygons after it as well as these flags.
    CHECK((polygons[0].has_positive_uvs && polygons[0].has_negative_uvs));
    CHECK((!polygons[1].has_positive_uvs && !polygons[1].has_negative_uvs));
    CHECK((polygons[2].has_positive_uvs && !polygons[2].has_negative_uvs));
    CHECK(polygons[1].negative_surface == 0);
    // The two polygons before it have three vertices each, so the third begins at 3 + 3 = 6 in
    // vertex_ids.
    CHECK(polygons[2].first == 6);
    CHECK(read->drawing.vertex_ids == std::vector<std::int16_t>{0, 1, 2, 0, 2, 3, 3, 2, 1, 0});
    CHECK(read->degrade_id == 0x11000042);
}

// A GfxObj whose bytes lie in one way, and what its damage says.
struct Lie {
    // Names the case in doctest's output when its check fails.
    const char* what;
    std::string record;
    // The whole text expected, compared word for word, so a change in the reader's wording or in a
    // byte count shows up here.
    std::string damage;
};

// Builds the table of damaged records, each read as file 0x01000001. A lie should be the first
// thing wrong that the reader meets, since one read reports one damage; the bytes before it are
// therefore kept valid.
std::vector<Lie> gfx_obj_lies()
{
    std::vector<Lie> lies;
    // Makes a good record with one change. The id is set before the change runs, so that a change
    // may replace it, as the case of another file's id does.
    const auto with = [](auto change) {
        auto spec = real_gfx_obj();
        spec.id = 0x01000001;
        change(spec);
        return gfx_obj_record(spec);
    };
    // id, flags, a packed count of 100 surfaces: the 231 bytes after it cannot hold them.
    {
        RecordBytes record;
        // Dropping the first 13 bytes of the 244 takes away the id, flags, surface count and
        // surface, which are written anew here. 100 surfaces at 4 bytes need 400, and 244 - 13 =
        // 231 are left.
        record.u32(0x01000001).u32(0x2).u8(100).raw(with([](GfxObjSpec&) {}).substr(13));
        lies.push_back({"a count past the bytes", record.str(),
                        "file 0x01000001 counts 100 surfaces, which would take 400 bytes where 231 are left"});
    }
    // Each count checked against the least its items take: a vertex 28 bytes (id, UV count, position,
    // normal), a UV 8, a keyed polygon 12 before its vertices, a vertex id 2. One byte short of that least:
    {
        RecordBytes record;
        // The first u32(1) is the vertex type, which must be right for the reader to get as far as
        // the count of 10.
        record.u32(0x01000001).u32(0x0).u8(0).u32(1).u32(10).raw(std::string(279, '\0'));
        lies.push_back({"vertices past the bytes", record.str(),
                        "file 0x01000001 counts 10 vertices, which would take 280 bytes where 279 are left"});
    }
    {
        RecordBytes record;
        // The vertex count itself passes: one vertex needs 28 bytes and 4 + 24 + 23 = 51 follow.
        // The lie is in the second u16, a UV count of 3.
        record.u32(0x01000001).u32(0x0).u8(0).u32(1).u32(1).u16(0).u16(3);
        for (int i = 0; i < 6; ++i) record.f32(0);
        lies.push_back({"UVs past the bytes", record.raw(std::string(23, '\0')).str(),
                        "file 0x01000001 counts 3 UVs, which would take 24 bytes where 23 are left"});
    }
    {
        RecordBytes record;
        // Flag 0x1 and no vertices, so the physics polygon count comes directly after the vertex
        // count.
        record.u32(0x01000001).u32(0x1).u8(0).u32(1).u32(0).u8(3).raw(std::string(35, '\0'));
        lies.push_back({"physics polygons past the bytes", record.str(),
                        "file 0x01000001 counts 3 physics polygons, which would take 36 bytes where 35 are left"});
    }
    lies.push_back({"drawing polygons past the bytes",
                    [&] {
                        // With no drawing polygons and an empty tree the record ends with the
                        // polygon count, a single byte because it is below 0x80. That is what lets
                        // back() reach it.
                        auto record = with([](GfxObjSpec& s) {
                            s.drawing.clear();
                            s.drawing_tree = "";
                        });
                        record.back() = 5;  // the packed count of polygons, with 59 bytes after it
                        return record + std::string(59, '\0');
                    }(),
                    "file 0x01000001 counts 5 drawing polygons, which would take 60 bytes where 59 are left"});
    {
        // The empty tree makes the polygon the record's end, so cutting 12 bytes leaves just its
        // fixed 12-byte head, which still promises 4 vertices. The 7 bytes put back are one short
        // of the 8 their ids take.
        auto record = with([](GfxObjSpec& s) { s.drawing_tree = ""; });
        record.resize(record.size() - (4 * 2 + 4));  // the polygon's vertex ids and UV indices
        lies.push_back({"vertex ids past the bytes", record + std::string(7, '\0'),
                        "file 0x01000001 counts 4 vertex ids, which would take 8 bytes where 7 are left"});
    }
    // Four vertices are named 0 to 3, so 4 is the first id out of range; the next case takes the
    // other end, and shows that ids are read as signed.
    lies.push_back({"a vertex id that names nothing", with([](GfxObjSpec& s) { s.drawing[0].vertices[2] = 4; }),
                    "file 0x01000001's drawing polygon 0 names vertex 4, and there are 4 vertices"});
    lies.push_back({"a negative vertex id", with([](GfxObjSpec& s) { s.drawing[0].vertices[0] = -1; }),
                    "file 0x01000001's drawing polygon 0 names vertex -1, and there are 4 vertices"});
    lies.push_back({"a surface index past the list", with([](GfxObjSpec& s) { s.drawing[0].positive_surface = 1; }),
                    "file 0x01000001's drawing polygon 0's positive surface is 1, and there is 1 surface"});
    lies.push_back({"a negative side's surface that names nothing", with([](GfxObjSpec& s) {
                        // The negative surface is checked for a polygon whose sides is 2. The
                        // negative UV list needs one index for each of the four vertices, or the
                        // bytes after it would be out of step and some other damage might be
                        // reported.
                        s.drawing[0].sides = 2;
                        s.drawing[0].negative_surface = -3;
                        s.drawing[0].negative_uvs = {0, 0, 0, 0};
                    }),
                    "file 0x01000001's drawing polygon 0's negative surface is -3, and there is 1 surface"});
    // Polygons name vertices by their place in the list, so an id stored with a vertex must equal
    // that place.
    lies.push_back({"a vertex whose id is not its place", with([](GfxObjSpec& s) { s.vertices[2].id = 7; }),
                    "file 0x01000001's vertex 2 has id 7"});
    lies.push_back({"a vertex type other than 1",
                    [&] {
                        auto record = with([](GfxObjSpec&) {});
                        // The type is a little-endian u32, so changing its lowest byte from 1 to 2
                        // changes the whole value to 2.
                        record[13] = 2;  // after id, flags and the one-byte count, and the surface
                        return record;
                    }(),
                    "file 0x01000001's vertex type is 2, not 1"});
    lies.push_back({"a tree with an unknown tag",
                    with([](GfxObjSpec& s) { s.drawing_tree = RecordBytes{}.u32(0x12345678).str(); }),
                    "file 0x01000001's drawing tree holds a node tagged 0x12345678, which no tree has"});
    // The node has its tag and plane, but no child. The tree starts at byte 202 and these 20 bytes
    // end at 222, just where the child's tag should begin.
    lies.push_back({"a tree that runs past the record", with([](GfxObjSpec& s) {
                        s.drawing_tree = RecordBytes{}.u32(bpnn).f32(0).f32(0).f32(1).f32(0).str();
                    }),
                    "file 0x01000001 ends at byte 222, inside its tree node's tag"});
    lies.push_back({"a position that is not a number",
                    with([](GfxObjSpec& s) { s.vertices[1].position.y = std::numeric_limits<float>::quiet_NaN(); }),
                    "file 0x01000001's vertex 1's position is not a number"});
    // Infinity is refused with the same words as NaN; the cases between them put a value that is
    // not finite into each kind of float read from a GfxObj's vertices, and into its sort centre.
    lies.push_back({"a normal that is infinite",
                    with([](GfxObjSpec& s) { s.vertices[3].normal.z = std::numeric_limits<float>::infinity(); }),
                    "file 0x01000001's vertex 3's normal is not a number"});
    lies.push_back({"a UV that is not a number",
                    with([](GfxObjSpec& s) { s.vertices[0].uvs[0].second = std::numeric_limits<float>::quiet_NaN(); }),
                    "file 0x01000001's vertex 0's UV is not a number"});
    lies.push_back({"a sort centre that is infinite",
                    with([](GfxObjSpec& s) { s.sort_centre.x = -std::numeric_limits<float>::infinity(); }),
                    "file 0x01000001's sort centre is not a number"});
    // The tree ends at its own last node, so bytes after it are not part of any field and must be
    // reported, not dropped.
    lies.push_back({"bytes left over", with([](GfxObjSpec&) {}) + "xy",
                    "file 0x01000001 goes on for 2 bytes past its layout's end"});
    lies.push_back({"another file's id", with([](GfxObjSpec& s) { s.id = 0x01000002; }),
                    "file 0x01000001 says it is file 0x01000002"});
    // The vertices fill bytes 21 to 164, so the cut falls within the fourth. The count check lets
    // it through, as 150 - 21 = 129 bytes cover 4 x 28 = 112; the shortage is met while reading
    // the vertices with their UVs.
    lies.push_back({"a record cut short", with([](GfxObjSpec&) {}).substr(0, 150),
                    "file 0x01000001 ends at byte 150, inside its vertices"});
    return lies;
}

TEST_CASE("GfxObj: each way its bytes lie damages it, with its reason")
{
    // First, counts that the bytes hold exactly: 13 vertices of no UVs and nothing else, which a vertex
    // counted a byte larger than its 28 would refuse.
    GfxObjSpec bare{.flags = 0x0};
    // The 376 bytes are 13 x 28 = 364 for the vertices and 12 for the sort centre. At 29 bytes a
    // vertex 377 would be wanted and the record refused. Twelve vertices would not show it: 12 x
    // 29 = 348, exactly what 12 x 28 + 12 leaves.
    bare.vertices.assign(13, VertexSpec{{1, 2, 3}, {0, 0, 1}, {}});
    const auto fits = gfx_obj_record(bare);
    CHECK_MESSAGE(read_gfx_obj(0x01000001, record_bytes(fits)), "13 vertices, 376 bytes after the count");
    for (const auto& lie : gfx_obj_lies()) {
        CAPTURE(lie.what);
        CHECK(damage_of(read_gfx_obj(0x01000001, record_bytes(lie.record))) == lie.damage);
    }
}

// Writes four floats, 16 bytes, which serve as a node's plane or as its sphere because both have
// that size. It returns the same writer so that calls can be nested and chained.
RecordBytes& plane_or_sphere(RecordBytes& out)
{
    return out.f32(0).f32(0).f32(1).f32(0);
}

TEST_CASE("BSP trees: every tag's layout in each kind of tree, and a deep one read without recursion")
{
    // A drawing tree of every kind of node: a PORT holding a BPnN (a BPFL and a LEAF under it) and a BpIN,
    // whose negative child is a BPIn holding a BPOL. A GfxObj that ends right after it proves each node read
    // as laid: a byte too many or too few read anywhere is damage.
    RecordBytes drawing;
    // A node with children has its tag and plane before them and its sphere and counts after them.
    // The tails below therefore come in the reverse order of the nodes they close: BPIn, BpIN,
    // then PORT.
    plane_or_sphere(drawing.u32(port));
    // This tag takes two children, where the bpnn of the trees below takes one; a reader that
    // mixed them up would take this node's sphere for a tag.
    plane_or_sphere(drawing.u32(0x42506E4E));                            // BPnN
    plane_or_sphere(plane_or_sphere(drawing.u32(bpfl))).u32(1).u16(0);   // BPFL: plane, sphere, 1 polygon
    drawing.u32(leaf).u32(3);                                            // LEAF: its index
    plane_or_sphere(drawing).u32(0);                                     // BPnN's sphere, no polygons
    plane_or_sphere(drawing.u32(0x4270494E));                            // BpIN
    plane_or_sphere(drawing.u32(0x4250496E));                            // BPIn
    drawing.raw(drawing_leaf({0}));                                      // BPOL
    plane_or_sphere(drawing).u32(2).u16(0).u16(0);                       // BPIn's sphere, 2 polygons
    plane_or_sphere(drawing).u32(0);                                     // BpIN's
    // Both counts stand before both lists: 2 polygons and 1 portal, then the two polygon indices,
    // then the portal as a pair of u16.
    plane_or_sphere(drawing).u32(2).u32(1).u16(0).u16(0).u16(1).u16(0);  // PORT's: 2 polygons, 1 portal
    auto spec = real_gfx_obj();
    spec.drawing_tree = drawing.str();
    const auto record = gfx_obj_record(spec);
    const auto read = read_gfx_obj(0x010005E8, record_bytes(record));
    CHECK_MESSAGE(read, (read ? "" : read.error().damage->text()));

    // The physics tree: a leaf's solid, sphere and polygons; other nodes a sphere and no polygons; a PORT
    // neither. Then a cell tree within a room, a leaf its index alone and every node its plane alone.
    RecordBytes physics;
    // The PORT has two children here too: the bpnn with its leaf, and the physics_leaf at the end.
    // After that second child nothing is written for the PORT itself.
    plane_or_sphere(physics.u32(port));
    plane_or_sphere(physics.u32(bpnn));
    physics.u32(leaf).u32(0).u32(1);
    // The leaf's list names polygons 0 to 2 although this model has no physics polygons, and the
    // read is still expected to succeed: the indices in the tree are passed by.
    plane_or_sphere(physics).u32(3).u16(0).u16(1).u16(2);
    plane_or_sphere(physics);  // BPnn's sphere
    physics.raw(physics_leaf());
    spec.flags = 0x3;
    spec.physics_tree = physics.str();
    const auto with_physics = gfx_obj_record(spec);
    const auto physics_read = read_gfx_obj(0x010005E8, record_bytes(with_physics));
    CHECK_MESSAGE(physics_read, (physics_read ? "" : physics_read.error().damage->text()));

    RecordBytes cell;
    // No sphere, count or list follows any node here, so the children come one straight after
    // another: the 0x4250494E node with its two leaves, then the bpfl as the PORT's second child.
    plane_or_sphere(cell.u32(port));
    plane_or_sphere(cell.u32(0x4250494E)).raw(cell_leaf()).raw(cell_leaf());
    plane_or_sphere(cell.u32(bpfl));
    const auto room = environment_record(0x0D000001, {{.key = 0, .cell_tree = cell.str()}});
    const auto room_read = read_environment(0x0D000001, record_bytes(room));
    CHECK_MESSAGE(room_read, (room_read ? "" : room_read.error().damage->text()));

    // 200,000 nested BPnn nodes, each its plane, then its sphere and no polygons after its child: a valid
    // tree as deep as its 8 MB allow, read whole.
    constexpr std::size_t depth = 200'000;
    RecordBytes deep;
    for (std::size_t i = 0; i < depth; ++i) plane_or_sphere(deep.u32(bpnn));
    deep.raw(drawing_leaf({0}));
    for (std::size_t i = 0; i < depth; ++i) plane_or_sphere(deep).u32(0);
    // Flags go back to 0x2 after the physics tree, so that the deep drawing tree is the last thing
    // in the record and the cut below falls in it.
    spec.flags = 0x2;
    spec.drawing_tree = deep.str();
    const auto deep_record = gfx_obj_record(spec);
    const auto deep_read = read_gfx_obj(0x010005E8, record_bytes(deep_record));
    CHECK_MESSAGE(deep_read, (deep_read ? "" : deep_read.error().damage->text()));
    // The same, cut inside its last polygon count: damaged, not read past.
    const auto cut = deep_record.substr(0, deep_record.size() - 3);
    CHECK(damage_of(read_gfx_obj(0x010005E8, record_bytes(cut))) ==
          "file 0x010005E8 ends at byte " + std::to_string(cut.size()) + ", inside its drawing tree's polygon count");
}

// A Setup of one part whose Default placement holds `hooks`.
std::string setup_with_hooks(std::uint32_t count, const std::string& hooks)
{
    return setup_record(
        {.parts = {0x01000001}, .placements = {{.key = 0, .frames = {{}}, .hooks = count, .hook_bytes = hooks}}});
}

TEST_CASE("Setup: a placement frame's hooks of every size, as the page's table gives them")
{
    struct Hook {
        std::uint32_t type;
        // The size of what follows a hook's two leading words, not counting those 8 bytes.
        std::size_t bytes;
    };
    // Worked from the table, type by type.
    const std::vector<Hook> table{
        {0, 0},   {1, 4},   {2, 4},   {3, 28},  {4, 0},  {6, 4},   {7, 16}, {8, 12},  {9, 16},
        {10, 12}, {11, 16}, {12, 8},  {13, 40}, {14, 4}, {15, 4},  {16, 4}, {17, 0},  {18, 4},
        {19, 8},  {20, 12}, {21, 16}, {22, 12}, {23, 8}, {24, 12}, {25, 4}, {26, 40},
    };
    std::string every;
    for (const auto& hook : table) {
        CAPTURE(hook.type);
        const auto bytes = RecordBytes{}.u32(hook.type).u32(0xFFFFFFFF).str() + std::string(hook.bytes, '\0');
        // Gathers the hooks for a single placement frame later on, where each must end exactly
        // where the next begins.
        every += bytes;
        const auto record = setup_with_hooks(1, bytes);
        const auto read = read_setup(0x02000001, record_bytes(record));
        REQUIRE_MESSAGE(read, (read ? "" : read.error().damage->text()));
        CHECK(read->placements.at(0).hooks == 1);
        // A hook with no payload has nothing to shorten; taking 4 bytes would cut into its second
        // word instead.
        if (hook.bytes == 0) continue;
        // A payload of 4 bytes less ends the record 4 bytes early; of 4 more leaves 4 over.
        const auto shorter = setup_with_hooks(1, bytes.substr(0, bytes.size() - 4));
        CHECK(damage_of(read_setup(0x02000001, record_bytes(shorter))) ==
              "file 0x02000001 ends at byte " + std::to_string(shorter.size()) + ", inside its defaults");
        const auto longer = setup_with_hooks(1, bytes + std::string(4, '\0'));
        CHECK(damage_of(read_setup(0x02000001, record_bytes(longer))) ==
              "file 0x02000001 goes on for 4 bytes past its layout's end");
    }
    // Replacing a part: a u8 part and a short id (3 bytes, padded to 4), or a long one (5, padded to 8).
    const auto short_id = RecordBytes{}.u32(5).u32(0).u8(2).u16(0x0123).u8(0).str();
    // The id's first half is 0x8001, with its top bit set, and a second half follows; 0x0123 above
    // has that bit clear and stands alone. Without the zero bytes of padding either hook would
    // throw the fields after it out of step.
    const auto long_id = RecordBytes{}.u32(5).u32(0).u8(2).u16(0x8001).u16(0x0002).u8(0).u8(0).u8(0).str();
    every += short_id + long_id;
    for (const auto& hook : {short_id, long_id}) {
        const auto record = setup_with_hooks(1, hook);
        const auto read = read_setup(0x02000001, record_bytes(record));
        CHECK_MESSAGE(read, (read ? "" : read.error().damage->text()));
    }
    const auto all = setup_with_hooks(static_cast<std::uint32_t>(table.size() + 2), every);
    const auto read = read_setup(0x02000001, record_bytes(all));
    REQUIRE_MESSAGE(read, (read ? "" : read.error().damage->text()));
    // The table's 26 types and the two forms of type 5.
    CHECK(read->placements.at(0).hooks == 28);
    // A type no hook has.
    for (const std::uint32_t type : {27U, 0xFFFFFFFFU}) {
        const auto unknown = setup_with_hooks(1, RecordBytes{}.u32(type).u32(0).str());
        CHECK(damage_of(read_setup(0x02000001, record_bytes(unknown))) ==
              "file 0x02000001's placement frame 0's hook 0 is of type " + std::to_string(type) + ", which no hook is");
    }
}

TEST_CASE("Setup: the page's real ones, and three parts with Resting and Default frames and scales")
{
    RecordBytes sphere;
    sphere.f32(0).f32(-0.1475F).f32(0.439F).f32(0.439F);
    const auto one = setup_record({.id = 0x02000108,
                                   .flags = 0x8,
                                   .parts = {0x010008AB},
                                   .placements = {{.key = 0, .frames = {{}}}},
                                   .spheres = {sphere.str()}});
    const auto read_one = read_setup(0x02000108, record_bytes(one));
    REQUIRE_MESSAGE(read_one, (read_one ? "" : read_one.error().damage->text()));
    CHECK(read_one->parts == std::vector<std::uint32_t>{0x010008AB});
    CHECK(read_one->spheres == 1);
    // Flags 0x8 announce neither list, so both must come back empty even though there is a part.
    CHECK((read_one->parents.empty() && read_one->scales.empty()));
    REQUIRE(read_one->shown_placement() != nullptr);
    // A frame left empty in the spec is written as no shift and no turn. The rotation's first
    // number is its w, as the 1 here shows.
    CHECK(read_one->shown_placement()->frames == std::vector<DatFrame>{{{0, 0, 0}, {1, 0, 0, 0}}});

    SetupSpec five{.id = 0x02000240, .flags = 0x7, .parts = {1, 2, 3, 4, 5}};
    for (auto& part : five.parts) part += 0x01000000;
    // The 0xFFFFFFFF must come back as it was written, like the other numbers in the list.
    five.parents = {0xFFFFFFFF, 0, 0, 1, 1};
    five.scales = {{0.532F, 0.532F, 0.532F}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {0.795999F, 0.795999F, 0.795999F}};
    five.placements = {{.key = 0, .frames = std::vector<FrameSpec>(5)}};
    const auto record = setup_record(five);
    const auto read = read_setup(0x02000240, record_bytes(record));
    REQUIRE_MESSAGE(read, (read ? "" : read.error().damage->text()));
    CHECK(read->parents == std::vector<std::uint32_t>{0xFFFFFFFF, 0, 0, 1, 1});
    REQUIRE(read->scales.size() == 5);
    CHECK(read->scales[0] == DatVector3{0.532F, 0.532F, 0.532F});
    CHECK(read->scales[4] == DatVector3{0.795999F, 0.795999F, 0.795999F});

    // Three parts, the Default frame first and the Resting one after: Resting is shown; without it, Default;
    // without either, none.
    SetupSpec three{.flags = 0x2, .parts = {0x01000001, 0x01000002, 0x01000001}};
    three.scales = {{1, 1, 1}, {2, 2, 2}, {0.5F, 1, 2}};
    const std::vector<FrameSpec> standing{{{0, 0, 1}, {}}, {{1, 0, 0}, {}}, {{0, 1, 0}, {}}};
    const std::vector<FrameSpec> lying{{{0, 0, 0}, {0.7071068F, 0.7071068F, 0, 0}}, {}, {{0, 0, 2}, {0, 0, 0, 1}}};
    // Key 7 has the same frames as key 101, so it is the key, not the frames, that shows which was
    // chosen. Key 101 comes last in the record, which rules out simply taking the first.
    three.placements = {{.key = 0, .frames = standing}, {.key = 7, .frames = lying}, {.key = 101, .frames = lying}};
    const auto both = setup_record(three);
    const auto read_three = read_setup(0x02000001, record_bytes(both));
    REQUIRE_MESSAGE(read_three, (read_three ? "" : read_three.error().damage->text()));
    CHECK(read_three->shown_placement()->key == 101);
    CHECK(read_three->shown_placement()->frames.at(0).rotation == DatQuaternion{0.7071068F, 0.7071068F, 0, 0});
    CHECK(read_three->shown_placement()->frames.at(2).origin == DatVector3{0, 0, 2});
    // Takes away key 101, leaving 0 and 7; the erase below then takes 0. Key 7 alone must give a
    // null pointer, not a frame chosen for want of a better one.
    three.placements.pop_back();
    const auto default_only = setup_record(three);
    CHECK(read_setup(0x02000001, record_bytes(default_only))->shown_placement()->key == 0);
    three.placements.erase(three.placements.begin());
    const auto neither = setup_record(three);
    CHECK(read_setup(0x02000001, record_bytes(neither))->shown_placement() == nullptr);

    // A frame that is not a number, and a count below 0.
    three.placements = {{.key = 0, .frames = standing}};
    // Part 0's frame and part 1's origin are good, so the damage must name the part and the field
    // at fault, not just the placement.
    three.placements[0].frames[1].rotation.x = std::numeric_limits<float>::quiet_NaN();
    const auto nan = setup_record(three);
    CHECK(damage_of(read_setup(0x02000001, record_bytes(nan))) ==
          "file 0x02000001's placement frame 0's part 1's rotation is not a number");
    auto negative = setup_record({.parts = {0x01000001}});
    // Byte 16 comes after id, flags, part count and the one part, 4 bytes each. The offset holds
    // because this Setup has one part and no parents or scales before the count. The count is
    // signed, so four 0xFF bytes are read as -1.
    negative.replace(16, 4, RecordBytes{}.u32(0xFFFFFFFF).str());  // the holding locations' count
    CHECK(damage_of(read_setup(0x02000001, record_bytes(negative))) == "file 0x02000001 counts -1 holding locations");
}

TEST_CASE("Environment and EnvCell: the page's real cell read back, cell structures by key, and their faults")
{
    const std::vector<VertexSpec> corners{
        {{0, 0, 0}, {0, 0, 1}, {}}, {{10, 0, 0}, {0, 0, 1}, {}}, {{10, 10, 0}, {0, 0, 1}, {}}};
    // Given second in the record but with key 2, so a lookup by position would not find it.
    const CellStructureSpec floor{
        .key = 2,
        .vertices = corners,
        .polygons = {{.key = 0, .stippling = 0x4, .positive_surface = 3, .vertices = {0, 1, 2}}},
        .portals = {0},  // one u16: padded to 4 after it
        .physics = {{.key = 0, .vertices = {0, 1, 2}, .positive_uvs = {0, 0, 0}}},
        .drawing_tree = drawing_leaf({0})};
    // Its polygons' surfaces are the cell's to name: any index is read, and checked where an EnvCell uses it.
    const CellStructureSpec bare{.key = 0,
                                 .vertices = corners,
                                 .polygons = {{.key = 0,
                                               .sides = 2,
                                               .positive_surface = -1,
                                               .negative_surface = 900,
                                               .vertices = {0, 1, 2},
                                               .positive_uvs = {0, 0, 0},
                                               .negative_uvs = {0, 0, 0}}}};
    const auto record = environment_record(0x0D0002E6, {bare, floor});
    const auto read = read_environment(0x0D0002E6, record_bytes(record));
    REQUIRE_MESSAGE(read, (read ? "" : read.error().damage->text()));
    REQUIRE(read->structures.size() == 2);
    REQUIRE(read->structure(2) != nullptr);
    CHECK(read->structure(2)->polygons.polygons.at(0).positive_surface == 3);
    CHECK(read->structure(2)->portal_polygons == std::vector<std::uint16_t>{0});
    CHECK(read->structure(2)->physics_polygons == 1);
    CHECK(read->structure(0)->polygons.polygons.at(0).negative_surface == 900);
    // A key that no structure has gives a null pointer and is no damage.
    CHECK(read->structure(5) == nullptr);
    // Structures are looked up by key, so a second one with the same key could never be told from
    // the first.
    const auto twice = environment_record(0x0D0002E6, {floor, floor});
    CHECK(damage_of(read_environment(0x0D0002E6, record_bytes(twice))) ==
          "file 0x0D0002E6's cell structure 2 is given twice");
    auto far_vertex = floor;
    far_vertex.polygons[0].vertices[1] = 3;
    const auto far = environment_record(0x0D0002E6, {far_vertex});
    // The record holds this one structure, at place 0, so the 2 in the text is its key.
    CHECK(damage_of(read_environment(0x0D0002E6, record_bytes(far))) ==
          "file 0x0D0002E6's structure 2's polygon 0 names vertex 3, and there are 3 vertices");

    EnvCellSpec cell{.id = 0x00020102,
                     .flags = 0x2 | 0x8,
                     .surfaces = {0x010C, 0x010D, 0x010E, 0x0034, 0x010F, 0x010C},
                     .environment = 0x02E6,
                     .structure = 2,
                     .frame = {{0, -40, -12}, {-0.707107F, 0, 0, -0.707107F}},
                     .portals = {0x0001, 7, 0x0103, 0},
                     .visible = {0x0103, 0x0104},
                     .objects = {{0x02000108, {{1, 2, 3}, {1, 0, 0, 0}}}, {0x010005E8, {}}},
                     .restriction = 0x7E000001};
    const auto cell_record = env_cell_record(cell);
    const auto read_cell = read_env_cell(0x00020102, record_bytes(cell_record));
    REQUIRE_MESSAGE(read_cell, (read_cell ? "" : read_cell.error().damage->text()));
    // The record keeps 16 bits of each surface id and the reader adds 0x08000000: 0x010C becomes
    // 0x0800010C. Order and repeats are kept, as polygons choose a surface by its place in this
    // list. The environment is widened likewise, 0x02E6 to 0x0D0002E6, while the visible cells
    // stay 16 bits wide.
    CHECK(read_cell->surfaces ==
          std::vector<std::uint32_t>{0x0800010C, 0x0800010D, 0x0800010E, 0x08000034, 0x0800010F, 0x0800010C});
    CHECK(read_cell->environment == 0x0D0002E6);
    CHECK(read_cell->structure == 2);
    CHECK(read_cell->frame == DatFrame{{0, -40, -12}, {-0.707107F, 0, 0, -0.707107F}});
    // The four values given in the spec are one portal.
    CHECK(read_cell->portals == std::vector<DatEnvCell::Portal>{{0x0001, 7, 0x0103, 0}});
    CHECK(read_cell->visible_cells == std::vector<std::uint16_t>{0x0103, 0x0104});
    CHECK(read_cell->static_objects == std::vector<DatEnvCell::StaticObject>{{0x02000108, {{1, 2, 3}, {1, 0, 0, 0}}},
                                                                             {0x010005E8, {{0, 0, 0}, {1, 0, 0, 0}}}});
    CHECK(read_cell->restriction == 0x7E000001);

    auto again = cell_record;
    // The id stands twice in an EnvCell: at byte 0, and again at byte 8 after the flags. Only the
    // second is changed, so the first still matches the file asked for.
    again.replace(8, 4, RecordBytes{}.u32(0x00020103).str());
    CHECK(damage_of(read_env_cell(0x00020102, record_bytes(again))) ==
          "file 0x00020102 gives its id again as 0x00020103");
    cell.frame.rotation.y = std::numeric_limits<float>::infinity();
    const auto turned = env_cell_record(cell);
    CHECK(damage_of(read_env_cell(0x00020102, record_bytes(turned))) ==
          "file 0x00020102's frame's rotation is not a number");
    // The infinity has to go first, or the frame would be reported and the read would never come
    // to the record's end.
    cell.frame.rotation.y = 0;
    cell.flags = 0x2;  // a restriction written where the flags say none
    // Without flag 0x8 the reader looks for no restriction, so the 4 bytes appended here belong to
    // no field and are left over.
    const auto over = env_cell_record(cell) + RecordBytes{}.u32(0x7E000001).str();
    CHECK(damage_of(read_env_cell(0x00020102, record_bytes(over))) ==
          "file 0x00020102 goes on for 4 bytes past its layout's end");
}

}  // namespace models_test
