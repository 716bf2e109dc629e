// Records of models, Setups and rooms, written for tests from their fields as the layouts give them;
// independent of the library's readers. A field a test wants to lie is given otherwise, or the bytes cut or
// extended afterwards.
#pragma once

#include "support/content_records.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fernhollow::tests {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};
struct Rotation {
    float w = 1, x = 0, y = 0, z = 0;  // as stored: w first
};
struct FrameSpec {
    Vec3 origin;
    Rotation rotation;
};

inline RecordBytes& vec3(RecordBytes& out, const Vec3& v)
{
    return out.f32(v.x).f32(v.y).f32(v.z);
}
inline RecordBytes& frame(RecordBytes& out, const FrameSpec& f)
{
    return vec3(out, f.origin).f32(f.rotation.w).f32(f.rotation.x).f32(f.rotation.y).f32(f.rotation.z);
}

// A packed count: one byte below 0x80, two below 0x4000, else four.
inline RecordBytes& packed(RecordBytes& out, std::uint32_t value)
{
    if (value < 0x80) return out.u8(value);
    if (value < 0x4000) return out.u8(0x80U | (value >> 8U)).u8(value & 0xFFU);
    return out.u8(0xC0U | (value >> 24U)).u8((value >> 16U) & 0xFFU).u16(value & 0xFFFFU);
}

struct VertexSpec {
    Vec3 position, normal;
    std::vector<std::pair<float, float>> uvs;
    std::optional<std::uint16_t> id;  // its place in the array unless given
};

inline RecordBytes& vertex_array(RecordBytes& out, const std::vector<VertexSpec>& vertices, std::int32_t type = 1)
{
    out.u32(static_cast<std::uint32_t>(type)).u32(static_cast<std::uint32_t>(vertices.size()));
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const auto& v = vertices[i];
        out.u16(v.id.value_or(static_cast<std::uint16_t>(i))).u16(static_cast<unsigned>(v.uvs.size()));
        vec3(vec3(out, v.position), v.normal);
        for (const auto& [u, w] : v.uvs) out.f32(u).f32(w);
    }
    return out;
}

struct PolygonSpec {
    std::uint16_t key = 0;
    std::uint8_t stippling = 0;
    std::int32_t sides = 0;
    std::int16_t positive_surface = 0, negative_surface = 0;
    std::vector<std::int16_t> vertices;
    std::vector<std::uint8_t> positive_uvs, negative_uvs;  // written as given: the test says which are there
};

inline RecordBytes& polygon(RecordBytes& out, const PolygonSpec& p)
{
    out.u16(p.key)
        .u8(static_cast<unsigned>(p.vertices.size()))
        .u8(p.stippling)
        .u32(static_cast<std::uint32_t>(p.sides));
    out.u16(static_cast<std::uint16_t>(p.positive_surface)).u16(static_cast<std::uint16_t>(p.negative_surface));
    for (const auto v : p.vertices) out.u16(static_cast<std::uint16_t>(v));
    for (const auto uv : p.positive_uvs) out.u8(uv);
    for (const auto uv : p.negative_uvs) out.u8(uv);
    return out;
}

// BSP tree tags.
inline constexpr std::uint32_t bpol = 0x42504F4C, leaf = 0x4C454146, bpnn = 0x42506E6E, bpin_both = 0x4250494E,
                               port = 0x504F5254, bpfl = 0x4250464C;

// A drawing tree of one BPOL node holding the polygons `ids`.
inline std::string drawing_leaf(const std::vector<std::uint16_t>& ids)
{
    RecordBytes out;
    out.u32(bpol).f32(0).f32(0).f32(1).f32(0);  // plane
    out.f32(0).f32(0).f32(0).f32(1);            // sphere
    out.u32(static_cast<std::uint32_t>(ids.size()));
    for (const auto id : ids) out.u16(id);
    return out;
}

// A physics tree of one leaf with no polygons.
inline std::string physics_leaf()
{
    RecordBytes out;
    out.u32(leaf).u32(0).u32(1).f32(0).f32(0).f32(0).f32(1).u32(0);
    return out;
}

inline std::string cell_leaf()
{
    RecordBytes out;
    out.u32(leaf).u32(0);
    return out;
}

struct GfxObjSpec {
    std::uint32_t id = 0x01000001;
    std::uint32_t flags = 0x2;
    std::vector<std::uint32_t> surfaces;
    std::vector<VertexSpec> vertices;
    std::vector<PolygonSpec> physics;
    std::string physics_tree = physics_leaf();
    Vec3 sort_centre;
    std::vector<PolygonSpec> drawing;
    std::optional<std::string> drawing_tree;  // a BPOL of every drawing polygon unless given
    std::uint32_t degrade = 0x11000001;
};

inline std::string gfx_obj_record(const GfxObjSpec& s)
{
    RecordBytes out;
    out.u32(s.id).u32(s.flags);
    packed(out, static_cast<std::uint32_t>(s.surfaces.size()));
    for (const auto surface : s.surfaces) out.u32(surface);
    vertex_array(out, s.vertices);
    if ((s.flags & 0x1U) != 0) {
        packed(out, static_cast<std::uint32_t>(s.physics.size()));
        for (const auto& p : s.physics) polygon(out, p);
        out.raw(s.physics_tree);
    }
    vec3(out, s.sort_centre);
    if ((s.flags & 0x2U) != 0) {
        packed(out, static_cast<std::uint32_t>(s.drawing.size()));
        std::vector<std::uint16_t> ids;
        for (const auto& p : s.drawing) {
            polygon(out, p);
            ids.push_back(p.key);
        }
        out.raw(s.drawing_tree.value_or(drawing_leaf(ids)));
    }
    if ((s.flags & 0x8U) != 0) out.u32(s.degrade);
    return out;
}

struct PlacementSpec {
    std::int32_t key = 0;
    std::vector<FrameSpec> frames;  // one a part
    std::uint32_t hooks = 0;
    std::string hook_bytes;  // each hook's type, direction and payload, as the test writes them
};

struct SetupSpec {
    std::uint32_t id = 0x02000001;
    std::uint32_t flags = 0;
    std::vector<std::uint32_t> parts;
    std::vector<std::uint32_t> parents;  // written where flags has 0x1
    std::vector<Vec3> scales;            // written where flags has 0x2
    std::vector<PlacementSpec> placements;
    std::uint32_t holding_locations = 0, connection_points = 0;  // written with identity frames
    std::vector<std::string> spheres;                            // 16 bytes each
};

inline std::string setup_record(const SetupSpec& s)
{
    RecordBytes out;
    out.u32(s.id).u32(s.flags).u32(static_cast<std::uint32_t>(s.parts.size()));
    for (const auto part : s.parts) out.u32(part);
    if ((s.flags & 0x1U) != 0)
        for (const auto parent : s.parents) out.u32(parent);
    if ((s.flags & 0x2U) != 0)
        for (const auto& scale : s.scales) vec3(out, scale);
    for (const auto count : {s.holding_locations, s.connection_points}) {
        out.u32(count);
        for (std::uint32_t i = 0; i < count; ++i) frame(out.u32(i).u32(0), {});
    }
    out.u32(static_cast<std::uint32_t>(s.placements.size()));
    for (const auto& p : s.placements) {
        out.u32(static_cast<std::uint32_t>(p.key));
        for (const auto& f : p.frames) frame(out, f);
        out.u32(p.hooks).raw(p.hook_bytes);
    }
    out.u32(0);  // cylinder spheres
    out.u32(static_cast<std::uint32_t>(s.spheres.size()));
    for (const auto& sphere : s.spheres) out.raw(sphere);
    for (int i = 0; i < 4 + 8; ++i) out.f32(0);  // height, radius, step heights; sorting and selection spheres
    out.u32(0);                                  // lights
    for (int i = 0; i < 5; ++i) out.u32(0);      // defaults
    return out;
}

struct CellStructureSpec {
    std::uint32_t key = 0;
    std::vector<VertexSpec> vertices;
    std::vector<PolygonSpec> polygons;
    std::vector<std::uint16_t> portals;
    std::string cell_tree = cell_leaf();
    std::vector<PolygonSpec> physics;
    std::string physics_tree = physics_leaf();
    std::optional<std::string> drawing_tree;
};

inline RecordBytes& pad_to_4(RecordBytes& out)
{
    while (out.str().size() % 4 != 0) out.u8(0);
    return out;
}

inline std::string environment_record(std::uint32_t id, const std::vector<CellStructureSpec>& structures)
{
    RecordBytes out;
    out.u32(id).u32(static_cast<std::uint32_t>(structures.size()));
    for (const auto& s : structures) {
        out.u32(s.key).u32(static_cast<std::uint32_t>(s.polygons.size()));
        out.u32(static_cast<std::uint32_t>(s.physics.size())).u32(static_cast<std::uint32_t>(s.portals.size()));
        vertex_array(out, s.vertices);
        for (const auto& p : s.polygons) polygon(out, p);
        for (const auto portal : s.portals) out.u16(portal);
        pad_to_4(out).raw(s.cell_tree);
        for (const auto& p : s.physics) polygon(out, p);
        out.raw(s.physics_tree).u32(s.drawing_tree ? 1 : 0).raw(s.drawing_tree.value_or(""));
        pad_to_4(out);
    }
    return out;
}

struct EnvCellSpec {
    std::uint32_t id = 0x01010100;
    std::uint32_t flags = 0x2;
    std::vector<std::uint16_t> surfaces;  // the low halves of 0x08... ids
    std::uint16_t environment = 0;        // the low half of a 0x0D... id
    std::uint16_t structure = 0;
    FrameSpec frame;
    std::vector<std::uint16_t> portals;  // four u16 each
    std::vector<std::uint16_t> visible;
    std::vector<std::pair<std::uint32_t, FrameSpec>> objects;  // written where flags has 0x2
    std::uint32_t restriction = 0;                             // written where flags has 0x8
};

inline std::string env_cell_record(const EnvCellSpec& s)
{
    RecordBytes out;
    out.u32(s.id).u32(s.flags).u32(s.id);
    out.u8(static_cast<unsigned>(s.surfaces.size())).u8(static_cast<unsigned>(s.portals.size() / 4));
    out.u16(static_cast<unsigned>(s.visible.size()));
    for (const auto surface : s.surfaces) out.u16(surface);
    frame(out.u16(s.environment).u16(s.structure), s.frame);
    for (const auto value : s.portals) out.u16(value);
    for (const auto cell : s.visible) out.u16(cell);
    if ((s.flags & 0x2U) != 0) {
        out.u32(static_cast<std::uint32_t>(s.objects.size()));
        for (const auto& [id, f] : s.objects) frame(out.u32(id), f);
    }
    if ((s.flags & 0x8U) != 0) out.u32(s.restriction);
    return out;
}

}  // namespace fernhollow::tests
