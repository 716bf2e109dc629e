/*
 * Reads vertices, polygons, vectors and frames from a ContentReader, and steps over polygons and
 * trees that are not kept. Everything shares the reader's position, so calls must follow the order
 * of the record. Bad values are reported to the reader through damaged_its, not returned, and
 * loops stop once intact() is false; a caller must therefore ask intact() before trusting a
 * result. Counts pass through counts() with the least bytes an item can take before memory is
 * reserved or a list is read.
 */
#include "contents/geometry.hpp"

#include "tools/counted.hpp"
#include "tools/hex.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace fernhollow {

// The top bits of the first byte give the length: 0 for one byte, 10 for two, 11 for four,
// reaching 0x7F, 0x3FFF and 0x3FFFFFFF. The bytes 0x81 0x02 give 0x102, or 258.
std::uint32_t read_packed(ContentReader& in, std::string_view field)
{
    const std::uint32_t b0 = in.u8(field);
    if (b0 < 0x80) return b0;
    const std::uint32_t b1 = in.u8(field);
    if (b0 < 0xC0) return ((b0 & 0x7FU) << 8U) | b1;
    return ((((b0 & 0x3FU) << 8U) | b1) << 16U) | in.u16(field);
}

// Asks intact() first, so that a read which already failed is not reported a second time as a bad
// number. The value is returned even when it is refused.
float read_finite(ContentReader& in, std::string_view field, const std::string& what)
{
    const float value = in.f32(field);
    if (in.intact() && !std::isfinite(value)) in.damaged_its(what + " is not a number");
    return value;
}

DatVector3 read_vector(ContentReader& in, std::string_view field, const std::string& what)
{
    const float x = read_finite(in, field, what);
    const float y = read_finite(in, field, what);
    return {x, y, read_finite(in, field, what)};
}

// Seven floats: the origin, then the rotation with w ahead of x, y and z. Each is read into its
// own local, which fixes the order of the reads.
DatFrame read_frame(ContentReader& in, std::string_view field, const std::string& what)
{
    const auto origin = read_vector(in, field, what + "'s origin");
    const float w = read_finite(in, field, what + "'s rotation");
    const float x = read_finite(in, field, what + "'s rotation");
    const float y = read_finite(in, field, what + "'s rotation");
    return {origin, {w, x, y, read_finite(in, field, what + "'s rotation")}};
}

// UVs of all vertices lie in one flat array, and a vertex holds its first index and count.
// Vertices with 2, 0 and 1 UVs start at 0, 2 and 2. After damage the result may be partial.
DatVertices read_vertices(ContentReader& in)
{
    DatVertices read;
    const auto type = in.i32("vertex type");
    if (in.intact() && type != 1) in.damaged_its("vertex type is " + std::to_string(type) + ", not 1");
    const auto count = in.u32("vertex count");
    constexpr std::size_t least = 2 + 2 + (6 * 4);  // id, UV count, position and normal
    if (!in.counts(count, least, "vertex", "vertices")) return read;
    read.vertices.reserve(count);
    for (std::uint32_t i = 0; i < count && in.intact(); ++i) {
        const auto id = in.u16("vertex id");
        const auto uvs = in.u16("UV count");
        // Ids must run 0, 1, 2 and so on, because check_polygon treats a polygon's vertex id as an
        // index into the array. An id has 16 bits, so a vertex at index 65536 can never match.
        if (in.intact() && id != i) in.damaged_its("vertex " + std::to_string(i) + " has id " + std::to_string(id));
        const auto name = "vertex " + std::to_string(i);
        const auto position = read_vector(in, "vertices", name + "'s position");
        const auto normal = read_vector(in, "vertices", name + "'s normal");
        if (!in.counts(uvs, 8, "UV", "UVs")) break;
        // Pushed before its UVs are read, while the size of the UV array is still the index of its
        // first one.
        read.vertices.push_back({position, normal, static_cast<std::uint32_t>(read.uvs.size()), uvs});
        for (std::uint16_t k = 0; k < uvs; ++k) {
            const float u = read_finite(in, "UVs", name + "'s UV");
            read.uvs.push_back({u, read_finite(in, "UVs", name + "'s UV")});
        }
    }
    return read;
}

namespace {

// One polygon after its key; its vertex ids and UV indices appended to the list's arrays.
DatPolygons::Polygon read_polygon(ContentReader& in, std::uint16_t key, DatPolygons& list)
{
    DatPolygons::Polygon polygon{};
    polygon.key = key;
    polygon.vertex_count = in.u8("polygon's vertex count");
    polygon.stippling = in.u8("polygon's stippling");
    polygon.sides = in.i32("polygon's sides");
    polygon.positive_surface = in.i16("polygon's positive surface");
    polygon.negative_surface = in.i16("polygon's negative surface");
    // One start index serves the three arrays, so they must grow in step. That is why polygons
    // without UV indices still append zeros below.
    polygon.first = static_cast<std::uint32_t>(list.vertex_ids.size());
    polygon.has_positive_uvs = (polygon.stippling & DatPolygons::no_positive_uvs) == 0;
    // A negative side has UV indices only when sides is 2, whatever the stippling bit says;
    // reading them otherwise would eat bytes of the next polygon.
    polygon.has_negative_uvs = polygon.sides == 2 && (polygon.stippling & DatPolygons::no_negative_uvs) == 0;
    const std::size_t n = polygon.vertex_count;
    if (!in.counts(static_cast<std::int64_t>(n), 2, "vertex id", "vertex ids")) return polygon;
    for (std::size_t i = 0; i < n; ++i) list.vertex_ids.push_back(in.i16("polygon's vertex ids"));
    for (std::size_t i = 0; i < n; ++i) list.positive_uvs.push_back(polygon.has_positive_uvs ? in.u8("UV indices") : 0);
    for (std::size_t i = 0; i < n; ++i) list.negative_uvs.push_back(polygon.has_negative_uvs ? in.u8("UV indices") : 0);
    return polygon;
}

// Refuses vertex ids and surfaces outside their arrays: with 4 vertices, 0 to 3 pass. Ids are
// signed, so negatives are caught before the cast to an unsigned size.
void check_polygon(ContentReader& in, const DatPolygons& list, const DatPolygons::Polygon& polygon,
                   const std::string& name, const DatVertices& vertices, std::optional<std::size_t> surfaces)
{
    for (std::size_t i = 0; i < polygon.vertex_count && in.intact(); ++i) {
        const auto vertex = list.vertex_ids[polygon.first + i];
        if (vertex < 0 || static_cast<std::size_t>(vertex) >= vertices.vertices.size()) {
            in.damaged_its(name + " names vertex " + std::to_string(vertex) + ", and " +
                           there_are(vertices.vertices.size(), "vertex", "vertices"));
        }
    }
    // No surface count means the caller has nothing to check against, so surfaces are let through.
    // The negative surface is checked only for two-sided polygons.
    if (!surfaces || !in.intact()) return;
    const auto names_a_surface = [&](std::int16_t surface, std::string_view side) {
        if (surface >= 0 && static_cast<std::size_t>(surface) < *surfaces) return;
        in.damaged_its(name + "'s " + std::string{side} + " surface is " + std::to_string(surface) + ", and " +
                       there_are(*surfaces, "surface", "surfaces"));
    };
    names_a_surface(polygon.positive_surface, "positive");
    if (polygon.sides == 2) names_a_surface(polygon.negative_surface, "negative");
}

}  // namespace

DatPolygons read_polygons(ContentReader& in, std::uint32_t count, std::string_view what, const DatVertices& vertices,
                          std::optional<std::size_t> surfaces)
{
    DatPolygons list;
    constexpr std::size_t least = 2 + 1 + 1 + 4 + 2 + 2;  // key, counts, sides, surfaces
    if (!in.counts(count, least, std::string{what}, std::string{what} + "s")) return list;
    list.polygons.reserve(count);
    for (std::uint32_t i = 0; i < count && in.intact(); ++i) {
        const auto key = in.u16("polygon key");
        auto polygon = read_polygon(in, key, list);
        // A polygon cut short may have fewer ids in the list than its vertex_count, so it is
        // dropped before check_polygon indexes them.
        if (!in.intact()) break;
        check_polygon(in, list, polygon, std::string{what} + " " + std::to_string(key), vertices, surfaces);
        list.polygons.push_back(polygon);
    }
    return list;
}

// A polygon's length depends on its own fields, so it is still read by read_polygon: a two-sided
// triangle with both sets of UV indices takes 12 + 6 + 3 + 3 = 24 bytes. Vertices and surfaces are
// not checked.
void skip_polygons(ContentReader& in, std::uint32_t count, std::string_view what)
{
    DatPolygons list;
    constexpr std::size_t least = 2 + 1 + 1 + 4 + 2 + 2;
    if (!in.counts(count, least, std::string{what}, std::string{what} + "s")) return;
    for (std::uint32_t i = 0; i < count && in.intact(); ++i) {
        const auto key = in.u16("polygon key");
        read_polygon(in, key, list);
        // Kept no longer than the polygon: physics polygons are stepped over.
        list.vertex_ids.clear();
        list.positive_uvs.clear();
        list.negative_uvs.clear();
    }
}

namespace {

// Which child nodes follow a node's plane in the record; with Both, the positive one comes first.
enum class Children : std::uint8_t { None, Positive, Negative, Both };

// How a node with this tag is laid out. Having no children does not make a node a leaf: BPOL and
// BPFL still have a plane and the data that follows children.
struct Tag {
    std::uint32_t value;
    Children children;
    bool leaf, portal;
};

constexpr std::array tags{
    Tag{0x42506E6E, Children::Positive, false, false},  // BPnn
    Tag{0x4250496E, Children::Positive, false, false},  // BPIn
    Tag{0x4270494E, Children::Negative, false, false},  // BpIN
    Tag{0x42706E4E, Children::Negative, false, false},  // BpnN
    Tag{0x4250494E, Children::Both, false, false},      // BPIN
    Tag{0x42506E4E, Children::Both, false, false},      // BPnN
    Tag{0x42504F4C, Children::None, false, false},      // BPOL
    Tag{0x4250464C, Children::None, false, false},      // BPFL
    Tag{0x4C454146, Children::None, true, false},       // LEAF
    Tag{0x504F5254, Children::Both, false, true},       // PORT
};

constexpr std::size_t plane_bytes = 16;
constexpr std::size_t sphere_bytes = 16;

std::string_view tree_name(TreeKind kind)
{
    switch (kind) {
    case TreeKind::Drawing: return "drawing tree";
    case TreeKind::Physics: return "physics tree";
    case TreeKind::Cell: break;
    }
    return "cell tree";
}

// What follows a node's children: for the drawing tree, a sphere and its polygons (and a portal's portals).
void skip_after_children(ContentReader& in, TreeKind kind, const Tag& tag)
{
    if (tag.leaf) return;
    // A portal node has data here only in the drawing tree. Both counts come before either list,
    // so 3 polygons and 2 portals take 16 + 4 + 4 + 6 + 8 = 38 bytes.
    if (tag.portal) {
        if (kind != TreeKind::Drawing) return;
        in.take(sphere_bytes, "drawing tree's sphere");
        const auto polygons = in.u32("drawing tree's polygon count");
        const auto portals = in.u32("drawing tree's portal count");
        if (!in.counts(polygons, 2, "polygon", "polygons")) return;
        in.take(std::size_t{polygons} * 2, "drawing tree's polygons");
        if (!in.counts(portals, 4, "portal", "portals")) return;
        in.take(std::size_t{portals} * 4, "drawing tree's portals");
        return;
    }
    // For other nodes the cell tree has nothing here, the physics tree a sphere, and the drawing
    // tree a sphere and a list of 2-byte polygon entries.
    if (kind == TreeKind::Cell) return;
    in.take(sphere_bytes, "tree's sphere");
    if (kind == TreeKind::Physics) return;
    const auto polygons = in.u32("drawing tree's polygon count");
    if (!in.counts(polygons, 2, "polygon", "polygons")) return;
    in.take(std::size_t{polygons} * 2, "drawing tree's polygons");
}

}  // namespace

// Walks the tree depth first with its own stack instead of recursion, so a deep tree in the data
// cannot exhaust the call stack. It ends when the stack is empty or the reader is damaged.
void skip_tree(ContentReader& in, TreeKind kind)
{
    // What is left to read: a node to begin, or what follows a begun node's children. Each node the bytes
    // hold is at least its tag: the stack grows with the record, never past it.
    struct Step {
        const Tag* after;  // null: a node to begin
    };
    std::vector<Step> steps{{nullptr}};
    while (!steps.empty() && in.intact()) {
        const auto step = steps.back();
        steps.pop_back();
        if (step.after != nullptr) {
            skip_after_children(in, kind, *step.after);
            continue;
        }
        const auto value = in.u32("tree node's tag");
        if (!in.intact()) break;
        const auto* tag = std::ranges::find(tags, value, &Tag::value);
        if (tag == tags.end()) {
            in.damaged_its(std::string{tree_name(kind)} + " holds a node tagged " + hex(value) + ", which no tree has");
            break;
        }
        // A leaf has neither plane nor children, and pushes no step. Its index is there in every
        // kind of tree; the physics tree adds the solid, a sphere and polygons.
        if (tag->leaf) {
            in.i32("leaf index");
            if (kind == TreeKind::Physics) {
                in.i32("leaf's solid");
                in.take(sphere_bytes, "leaf's sphere");
                const auto polygons = in.u32("leaf's polygon count");
                if (in.counts(polygons, 2, "polygon", "polygons"))
                    in.take(std::size_t{polygons} * 2, "leaf's polygons");
            }
            continue;
        }
        in.take(plane_bytes, "tree node's plane");
        // Pushed beneath the children, so it is popped only once both subtrees have been read. The
        // pointer stays valid because it points into the constant table.
        steps.push_back({&*tag});
        // Children pushed last first, so that the positive one is read first, as it lies.
        if (tag->children == Children::Negative || tag->children == Children::Both) steps.push_back({nullptr});
        if (tag->children == Children::Positive || tag->children == Children::Both) steps.push_back({nullptr});
    }
}

// Moves to the next multiple of 4 in the reader's position: from 6 it takes 2 bytes, from 8 none.
// The bytes' values are not looked at.
void skip_padding(ContentReader& in, std::string_view field)
{
    const auto misalignment = in.position() % 4;
    if (misalignment != 0) in.take(4 - misalignment, field);
}

}  // namespace fernhollow
