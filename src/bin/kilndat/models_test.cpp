// The pieces of a model's glTF file, each against values worked out by hand: triangles from polygons,
// materials from surfaces, and the file's layout.
#include "bin/kilndat/gltf.hpp"
#include "bin/kilndat/materials.hpp"
#include "bin/kilndat/model_mesh.hpp"

#include <doctest/doctest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using fernhollow::DatPolygons;
using fernhollow::DatVertices;

// Vertices of the given positions and normals, each with the given UVs.
DatVertices vertices_of(const std::vector<std::array<float, 6>>& points,
                        const std::vector<std::vector<fernhollow::DatUv>>& uvs)
{
    // Each vertex names its UVs by an offset into one shared list and a count. The offset is read
    // before the vertex's own UVs are appended, so with two UVs each, vertex 2 starts at 4. `uvs`
    // needs an entry for each point; an empty entry makes a vertex without UVs.
    DatVertices out;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& p = points[i];
        out.vertices.push_back({{p[0], p[1], p[2]},
                                {p[3], p[4], p[5]},
                                static_cast<std::uint32_t>(out.uvs.size()),
                                static_cast<std::uint16_t>(uvs[i].size())});
        out.uvs.insert(out.uvs.end(), uvs[i].begin(), uvs[i].end());
    }
    return out;
}

// A polygon as a test spells it, by position: the vertex ids, the sides value, the front's and
// back's surfaces, then their UV indices. A UV list that is given must be as long as `ids`, since
// polygons_of() reads one entry for each id.
struct PolygonOf {
    std::vector<std::int16_t> ids;
    std::int32_t sides = 0;
    std::int16_t positive = 0, negative = 0;
    std::vector<std::uint8_t> positive_uvs = {}, negative_uvs = {};  // none: the side has no UV indices
};

// Flattens the polygons into the record's parallel lists. Vertex ids and both UV lists grow by the
// same number for each polygon, so the one offset `first` serves all three.
DatPolygons polygons_of(const std::vector<PolygonOf>& polygons)
{
    DatPolygons out;
    for (const auto& p : polygons) {
        const auto first = static_cast<std::uint32_t>(out.vertex_ids.size());
        const bool positive = !p.positive_uvs.empty();
        const bool negative = !p.negative_uvs.empty();
        out.polygons.push_back({static_cast<std::uint16_t>(out.polygons.size()), 0, p.sides, p.positive, p.negative,
                                first, static_cast<std::uint8_t>(p.ids.size()), positive, negative});
        out.vertex_ids.insert(out.vertex_ids.end(), p.ids.begin(), p.ids.end());
        for (std::size_t i = 0; i < p.ids.size(); ++i) {
            // A side without UV indices still gets zeros, which keeps the lists in step; the
            // polygon's flags, not these zeros, say that it has none.
            out.positive_uvs.push_back(positive ? p.positive_uvs[i] : 0);
            out.negative_uvs.push_back(negative ? p.negative_uvs[i] : 0);
        }
    }
    return out;
}

// The grouping the tests hand to model_triangles(): a surface's number is its group, so the groups
// expected below read straight from the polygons. The surface must not be negative, as the cast
// would turn it into a huge group number.
std::size_t by_surface(std::int16_t surface)
{
    return static_cast<std::size_t>(surface);
}

// A pentagon in z = 0, stored normals (0, 0, 2), each vertex two UVs: (x, y) and (0.5, 0.5).
DatVertices pentagon()
{
    const std::vector<std::array<float, 6>> points{
        {0, 0, 0, 0, 0, 2}, {1, 0, 0, 0, 0, 2}, {1.5F, 1, 0, 0, 0, 2}, {0.5F, 2, 0, 0, 0, 2}, {-0.5F, 1, 0, 0, 0, 2}};
    std::vector<std::vector<fernhollow::DatUv>> uvs;
    for (const auto& p : points) uvs.push_back({{p[0], p[1]}, {0.5F, 0.5F}});
    return vertices_of(points, uvs);
}

// A flat list as the mesh's arrays hold it: {0, 0, 1} five times is 15 floats, the normals of five
// vertices.
std::vector<float> repeated(std::vector<float> values, std::size_t times)
{
    std::vector<float> out;
    for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), values.begin(), values.end());
    return out;
}

}  // namespace

TEST_CASE("model triangles: a polygon of five vertices is a fan in stored order, with its back for sides 1 and 2")
{
    const auto vertices = pentagon();
    const std::vector<float> positions{0, 0, 0, 1, 0, 0, 1.5F, 1, 0, 0.5F, 2, 0, -0.5F, 1, 0};
    const std::vector<float> front_uvs{0, 0, 1, 0, 1.5F, 1, 0.5F, 2, -0.5F, 1};
    // A fan of n vertices has n - 2 triangles, (0, i, i + 1) for i from 1: here three, all from
    // the first vertex.
    const std::vector<std::uint32_t> fan{0, 1, 2, 0, 2, 3, 0, 3, 4};

    // Sides 0 and 3: the front alone, normals made unit length.
    for (const std::int32_t sides : {0, 3}) {
        const auto drawn = kilndat::model_triangles(
            vertices, polygons_of({{{0, 1, 2, 3, 4}, sides, 0, 0, {0, 0, 0, 0, 0}}}), by_surface);
        REQUIRE(drawn.size() == 1);
        const auto& t = drawn[0].triangles;
        CHECK(t.positions == positions);
        // The stored normals have length 2, so normals copied without scaling would fail here.
        CHECK(t.normals == repeated({0, 0, 1}, 5));
        CHECK(t.uvs == front_uvs);
        CHECK(t.indices == fan);
    }

    // Sides 1: the back as the front, its own vertices (normals negated), the fan reversed.
    const auto both =
        kilndat::model_triangles(vertices, polygons_of({{{0, 1, 2, 3, 4}, 1, 0, 0, {0, 0, 0, 0, 0}}}), by_surface);
    // Front and back both have surface 0, so they share one group and one vertex list.
    REQUIRE(both.size() == 1);
    const auto& t = both[0].triangles;
    CHECK(t.vertex_count() == 10);
    // The front's five vertices take 15 floats of positions, 15 of normals and 10 of UVs; what
    // follows those offsets is the back's.
    CHECK(std::vector<float>(t.positions.begin() + 15, t.positions.end()) == positions);
    CHECK(std::vector<float>(t.normals.begin() + 15, t.normals.end()) == repeated({0, 0, -1}, 5));
    CHECK(std::vector<float>(t.uvs.begin() + 10, t.uvs.end()) == front_uvs);
    // The back's vertices start at 5, and its triangle for (0, i, i + 1) is (5, 5 + i + 1, 5 + i):
    // the front's 0, 1, 2 becomes 5, 7, 6. Keeping the first vertex and swapping the other two
    // turns the winding round.
    CHECK(t.indices == std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 5, 7, 6, 5, 8, 7, 5, 9, 8});

    // Sides 2: the back with its own surface (another group) and its own UVs.
    const auto own = kilndat::model_triangles(
        vertices, polygons_of({{{0, 1, 2, 3, 4}, 2, 0, 1, {0, 0, 0, 0, 0}, {1, 1, 1, 1, 1}}}), by_surface);
    // With a surface of its own the back is a second group, whose indices start again at 0 because
    // each group has its own vertices.
    REQUIRE(own.size() == 2);
    CHECK(own[0].group == 0);
    CHECK(own[0].triangles.indices == fan);
    CHECK(own[1].group == 1);
    CHECK(own[1].triangles.indices == std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2, 0, 4, 3});
    CHECK(own[1].triangles.uvs == repeated({0.5F, 0.5F}, 5));
    CHECK(own[1].triangles.normals == repeated({0, 0, -1}, 5));
    // Sides 2 without negative UV indices: the back takes each vertex's first UV.
    const auto bare =
        kilndat::model_triangles(vertices, polygons_of({{{0, 1, 2, 3, 4}, 2, 0, 1, {1, 1, 1, 1, 1}}}), by_surface);
    // The front's indices are all 1 here, so the back's (x, y) values show that it falls back to
    // index 0 and does not borrow the front's indices.
    REQUIRE(bare.size() == 2);
    CHECK(bare[0].triangles.uvs == repeated({0.5F, 0.5F}, 5));
    CHECK(bare[1].triangles.uvs == front_uvs);
}

TEST_CASE("model triangles: UVs missing or past a vertex's, normals of length 0, vertices shared, polygons of two")
{
    // (0,0,1), (0,1,1), (0,0,2) turn counter-clockwise seen from +x: their own normal is (1, 0, 0).
    const auto vertices = vertices_of(
        {{0, 0, 1, 0, 0, 0}, {0, 1, 1, 0, 0, 0}, {0, 0, 2, 3, 4, 0}, {0, 0, 3, 0, 0, 0}, {0, 0, 4, 0, 0, 1}},
        {{{0.25F, 0.75F}}, {{0.5F, 0.5F}, {1, 1}}, {}, {{2, 2}}, {{3, 3}}});
    // The first three polygons have surface 0 and the last has surface 1, so two groups are
    // expected. The two-vertex polygon adds neither triangles nor vertices to the first.
    const auto drawn = kilndat::model_triangles(
        vertices,
        polygons_of({
            {{0, 1, 2}, 0, 0, 0, {0, 7, 5}},  // vertex 1's UV 7 is past its two: its first; vertex 2 has none: (0, 0)
            {{0, 1, 2}, 0, 0, 0},             // no UV indices: each vertex's first; vertex 0 again, of this polygon
            {{2, 1}, 1, 0, 0, {0, 0}},        // two vertices: nothing drawn
            {{0, 3, 4}, 0, 1, 0, {0, 0, 0}},  // in a line: the polygon gives no normal, and (0, 0, 1) is taken
        }),
        by_surface);
    REQUIRE(drawn.size() == 2);
    const auto& t = drawn[0].triangles;
    // Vertices 0 and 1 twice (their normals are of length 0: one each polygon); vertex 2 once, its own normal.
    CHECK(t.vertex_count() == 5);
    // The first polygon adds vertices 0, 1 and 2; the second adds 0 and 1 again as 3 and 4 and
    // reuses 2. Vertex 2 can be shared because its normal is its own and its UV is (0, 0) in both
    // polygons.
    CHECK(t.positions == std::vector<float>{0, 0, 1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 0, 1, 1});
    // Vertex 2's stored (3, 4, 0) has length 5 and becomes (0.6, 0.8, 0); the others take their
    // polygon's normal, (1, 0, 0).
    CHECK(t.normals == std::vector<float>{1, 0, 0, 1, 0, 0, 0.6F, 0.8F, 0, 1, 0, 0, 1, 0, 0});
    CHECK(t.uvs == std::vector<float>{0.25F, 0.75F, 0.5F, 0.5F, 0, 0, 0.25F, 0.75F, 0.5F, 0.5F});
    CHECK(t.indices == std::vector<std::uint32_t>{0, 1, 2, 3, 4, 2});
    const auto& line = drawn[1].triangles;
    // Vertices 0, 3 and 4 all lie on the z axis, so the cross product of two edges is zero. The
    // first two vertices get the fallback, while the third has (0, 0, 1) stored.
    CHECK(line.normals == std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1});
}

TEST_CASE("colours to linear: the sRGB curve's values, worked out by hand")
{
    // The two ends are compared exactly: black and full white must not drift by a rounding error.
    CHECK(kilndat::linear_channel(0) == 0.0F);
    CHECK(kilndat::linear_channel(255) == 1.0F);
    // 10 / 255 is about 0.0392, below the 0.04045 where the sRGB curve leaves its straight part,
    // and 11 / 255 is about 0.0431, above it. The pair therefore checks both branches right at the
    // switch.
    CHECK(kilndat::linear_channel(10) == doctest::Approx(10.0 / 255 / 12.92).epsilon(1e-7));  // 0.0030352698
    CHECK(kilndat::linear_channel(11) == doctest::Approx(0.0033465358).epsilon(1e-7));        // the curve's first
    CHECK(kilndat::linear_channel(128) == doctest::Approx(0.2158605).epsilon(1e-7));
    CHECK(kilndat::linear_channel(64) == doctest::Approx(0.0512694).epsilon(1e-6));
}

TEST_CASE("materials: colour, picture, translucency, clipping and the alpha mode each gives")
{
    using kilndat::gltf::AlphaMode;
    // Not make_shared: its type_info comparison, inline in C++23, is defined twice in MinGW's static
    // libstdc++ of g++ 12 once this file pulls the library's own in.
    const std::shared_ptr<const std::vector<std::byte>> shared_png{new std::vector<std::byte>(4, std::byte{0})};
    // Both pictures share the same four zero bytes and differ only in the last flag, so that flag
    // alone decides between Opaque and Blend in the rows below.
    const kilndat::Picture opaque{shared_png, false, false};
    const kilndat::Picture see_through{shared_png, false, true};
    struct Row {
        const char* what;
        fernhollow::DatSurface surface;
        const kilndat::Picture* picture;
        std::array<float, 4> base;
        AlphaMode alpha;
    };
    const fernhollow::DatSurface::Picture st{0x05000001, 0};
    // The colour is packed as alpha, red, green, blue from the top byte: 0xFF808040 has red and
    // green 128 and blue 64, each made linear, while alpha stays linear as it is (0x80 gives 128 /
    // 255). Translucency takes alpha down to 1 minus itself, not below 0: 0.25 gives 0.75 and 3
    // gives 0. Clipping gives Mask even without its picture, but translucency goes before it and
    // gives Blend.
    const std::vector<Row> rows{
        {"a plain colour",
         {0x1, std::nullopt, 0xFF808040, 0, 0.25F, 0.75F},
         nullptr,
         {0.2158605F, 0.2158605F, 0.051269457F, 1},
         AlphaMode::Opaque},
        {"a colour less than opaque",
         {0x1, std::nullopt, 0x80FFFFFF, 0, 0, 1},
         nullptr,
         {1, 1, 1, 128.0F / 255},
         AlphaMode::Blend},
        {"a translucent colour",
         {0x1, std::nullopt, 0xFF000000, 0.25F, 0, 1},
         nullptr,
         {0, 0, 0, 0.75F},
         AlphaMode::Blend},
        {"translucency past 1", {0x1, std::nullopt, 0xFF000000, 3, 0, 1}, nullptr, {0, 0, 0, 0}, AlphaMode::Blend},
        {"an opaque picture", {0x2, st, 0, 0, 0, 1}, &opaque, {1, 1, 1, 1}, AlphaMode::Opaque},
        {"a picture with alpha", {0x2, st, 0, 0, 0, 1}, &see_through, {1, 1, 1, 1}, AlphaMode::Blend},
        {"a clipped picture", {0x4, st, 0, 0, 0, 1}, &see_through, {1, 1, 1, 1}, AlphaMode::Mask},
        {"a clipped picture that is translucent", {0x4, st, 0, 0.5F, 0, 1}, &opaque, {1, 1, 1, 0.5F}, AlphaMode::Blend},
        {"a clipped picture missing", {0x4, st, 0, 0, 0, 1}, nullptr, {1, 1, 1, 1}, AlphaMode::Mask},
    };
    for (const auto& row : rows) {
        CAPTURE(row.what);
        // The texture index 3 is arbitrary and must come back unchanged; a row without a picture
        // passes none and must get none.
        const auto material = kilndat::material_of(0x08000001, &row.surface, row.picture,
                                                   row.picture ? std::optional<std::size_t>{3} : std::nullopt);
        CHECK(material.name == "0x08000001");
        CHECK(material.base_colour == row.base);
        CHECK(material.alpha == row.alpha);
        CHECK(material.texture == (row.picture ? std::optional<std::size_t>{3} : std::nullopt));
        CHECK(material.luminosity_diffuse == std::array{row.surface.luminosity, row.surface.diffuse});
    }
    // A surface that could not be had: glTF's defaults under its name.
    const auto missing = kilndat::material_of(0x08000009, nullptr, nullptr, std::nullopt);
    CHECK(missing.name == "0x08000009");
    CHECK(missing.base_colour == std::array<float, 4>{1, 1, 1, 1});
    CHECK(missing.alpha == AlphaMode::Opaque);
    // The pair is absent, not two zeros, so a missing surface can be told from one whose values
    // are zero.
    CHECK_FALSE(missing.luminosity_diffuse);
}

namespace {

// Copies the bytes out, since a vector of bytes promises no alignment for a 32-bit read. The value
// is in the host's byte order, so the checks hold where that is little-endian, as the format is.
// Four bytes must remain from `at`; nothing here checks it.
std::uint32_t u32_at(const std::vector<std::byte>& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// The JSON chunk's text, once the header and the chunks' lengths are checked.
std::string json_of(const std::vector<std::byte>& glb)
{
    // 12 bytes of file header and 8 of the JSON chunk's own header must be there before the reads
    // below. REQUIRE ends the test where CHECK would go on and read past the end.
    REQUIRE(glb.size() >= 20);
    CHECK(u32_at(glb, 0) == 0x46546C67);
    CHECK(u32_at(glb, 4) == 2);
    CHECK(u32_at(glb, 8) == glb.size());
    const auto json = u32_at(glb, 12);
    CHECK(json % 4 == 0);
    CHECK(u32_at(glb, 16) == 0x4E4F534A);
    REQUIRE(20 + json <= glb.size());
    // Bytes after the JSON must be one binary chunk: its length, its type, then its data from 28 +
    // json. The sum has to equal the file's size, so nothing may trail it.
    if (20 + json < glb.size()) {
        const auto bin = u32_at(glb, 20 + json);
        CHECK(bin % 4 == 0);
        CHECK(u32_at(glb, 24 + json) == 0x004E4942);
        CHECK(28 + json + bin == glb.size());
    }
    return {reinterpret_cast<const char*>(glb.data()) + 20, json};
}

// A plain text search, so the expected parts depend on the writer's key order and on its writing
// no spaces.
bool holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST_CASE("glTF binary file: its chunks, its accessors' bounds and types, and numbers that read back exactly")
{
    kilndat::gltf::Document empty;
    empty.add_node(kilndat::gltf::Node{"0x01000003"});
    const auto none = empty.glb();
    REQUIRE(none);
    const auto text = json_of(*none);
    // 20 bytes of headers and the JSON text account for the whole file.
    CHECK(none->size() == 20 + text.size());  // no binary chunk, and no buffer
    CHECK(holds(text, R"("asset":{"version":"2.0")"));
    CHECK(holds(text, R"("scenes":[{"nodes":[0]}],"nodes":[{"name":"0x01000003"}])"));
    CHECK_FALSE(holds(text, "buffers"));
    CHECK_FALSE(holds(text, "meshes"));

    kilndat::gltf::Document one;
    kilndat::gltf::Node root{"root"};
    // The node names mesh 0 before any mesh is added; the index is right because add_mesh() is
    // called just once afterwards.
    root.mesh = 0;
    // A quarter turn backwards about x, as a quaternion in glTF's order x, y, z, w: it takes z up
    // to y up.
    root.rotation = std::array{-0.7071068F, 0.0F, 0.0F, 0.7071068F};
    // Three number shapes: a float with no exact decimal, one that needs an exponent, and 2^24,
    // which must come out as a plain integer.
    root.translation = std::array{0.1F, 1e-10F, 16777216.0F};
    one.add_node(std::move(root));
    kilndat::gltf::Triangles t;
    t.positions = {0, 0, 0, 1, 0, -2, 0.5F, 1, 0};
    t.normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    t.uvs = {0, 0, 1, 0, 0, 1};
    t.indices = {0, 1, 2};
    one.add_mesh({"0x01000001", {{t, std::nullopt}}});
    const auto glb = one.glb();
    REQUIRE(glb);
    const auto json = json_of(*glb);
    CHECK(holds(json, R"("translation":[0.1,1e-10,16777216],"rotation":[-0.7071068,0,0,0.7071068])"));
    // The bounds are taken for each component by itself, over (0, 0, 0), (1, 0, -2) and (0.5, 1,
    // 0); no one vertex is the minimum or the maximum.
    CHECK(holds(json, R"("componentType":5126,"count":3,"type":"VEC3","min":[0,0,-2],"max":[1,1,0])"));
    CHECK(holds(json, R"("componentType":5123,"count":3,"type":"SCALAR")"));
    // Positions (36 bytes), normals (36), UVs (24), indices (6, padded to 8).
    CHECK(holds(json, R"("buffers":[{"byteLength":104}])"));
    // The indices start at 36 + 36 + 24 = 96. Their view keeps its true length of 6, and the
    // padding counts only in the buffer's length.
    CHECK(holds(json, R"({"buffer":0,"byteOffset":96,"byteLength":6,"target":34963})"));
    float x = 0;
    // Skips the 20 bytes before the JSON, the JSON itself, the binary chunk's 8-byte header and
    // the first position's three floats.
    std::memcpy(&x, glb->data() + 20 + u32_at(*glb, 12) + 8 + 12, 4);  // the second position's x
    CHECK(x == 1.0F);

    // Past 65,535 vertices, the indices are of 32 bits.
    kilndat::gltf::Document large;
    large.add_node(kilndat::gltf::Node{"root"});
    kilndat::gltf::Triangles many;
    // 65,536 vertices is the first count that needs the wider type: its last index, 65535, would
    // fit in 16 bits, but glTF keeps that value for restarting primitives.
    many.positions.assign(3 * 65536, 0.0F);
    many.normals = repeated({0, 0, 1}, 65536);
    many.uvs.assign(2 * 65536, 0.0F);
    many.indices = {0, 1, 65535};
    large.add_mesh({"many", {{many, std::nullopt}}});
    CHECK(holds(json_of(*large.glb()), R"("componentType":5125,"count":3,"type":"SCALAR")"));
}
