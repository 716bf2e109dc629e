// What the files hold in three dimensions, each read from one file's bytes into values the caller owns:
// models (GfxObj), the levels of detail of one (DegradeInfo), models made of parts (Setup), rooms
// (Environment and EnvCell). Hostile-safe as the rest of the readers: every count, index, key and tree is
// checked against the bytes there before anything is allocated or followed, a tree is walked without
// recursion however deep its bytes nest it, a float that is not finite where a position, normal, UV or frame
// is read is damage, and what is wrong is a DatFileFault naming the file. Each function may be called from
// several threads at once. C++23.
#pragma once

#include <fernhollow-tools/dat_faults.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace fernhollow {

struct DatVector3 {
    float x, y, z;
    friend bool operator==(const DatVector3&, const DatVector3&) = default;
};

// A rotation as the archive stores it: w, then x, y, z.
struct DatQuaternion {
    float w, x, y, z;
    friend bool operator==(const DatQuaternion&, const DatQuaternion&) = default;
};

// Where a thing stands: its origin in metres, and its rotation.
struct DatFrame {
    DatVector3 origin;
    DatQuaternion rotation;
    friend bool operator==(const DatFrame&, const DatFrame&) = default;
};

struct DatUv {
    float u, v;
    friend bool operator==(const DatUv&, const DatUv&) = default;
};

// A model's vertices; vertex i has id i, its UVs uvs[first_uv] to uvs[first_uv + uv_count - 1].
struct DatVertices {
    struct Vertex {
        DatVector3 position, normal;
        std::uint32_t first_uv;
        std::uint16_t uv_count;
        friend bool operator==(const Vertex&, const Vertex&) = default;
    };
    std::vector<Vertex> vertices;
    std::vector<DatUv> uvs;
    friend bool operator==(const DatVertices&, const DatVertices&) = default;
};

// Polygons, a list of them: each one's vertex ids and UV indices in the list's arrays.
struct DatPolygons {
    static constexpr std::uint8_t no_positive_uvs = 0x4;  // stippling bits
    static constexpr std::uint8_t no_negative_uvs = 0x8;
    struct Polygon {
        std::uint16_t key;
        std::uint8_t stippling;
        std::int32_t sides;  // 0 one side; 1 both, the back as the front; 2 both, the back its own; 3 one side
        std::int16_t positive_surface, negative_surface;
        std::uint32_t first;        // its vertices are vertex_ids[first] to vertex_ids[first + vertex_count - 1]
        std::uint8_t vertex_count;  // and their UV indices at the same places of positive_uvs, negative_uvs
        bool has_positive_uvs, has_negative_uvs;
        friend bool operator==(const Polygon&, const Polygon&) = default;
    };
    std::vector<Polygon> polygons;
    std::vector<std::int16_t> vertex_ids;
    std::vector<std::uint8_t> positive_uvs, negative_uvs;  // where a polygon has none, zeros keep the places
    friend bool operator==(const DatPolygons&, const DatPolygons&) = default;
};

// ---- GfxObj (0x01000000-0x0100FFFF): a model ----

inline constexpr std::uint32_t gfx_obj_physics = 0x1;
inline constexpr std::uint32_t gfx_obj_drawing = 0x2;
inline constexpr std::uint32_t gfx_obj_degrade = 0x8;

struct DatGfxObj {
    std::uint32_t id;
    std::uint32_t flags;
    std::vector<std::uint32_t> surfaces;  // 0x08... ids: what the drawing polygons' surface indices index
    DatVertices vertices;
    std::size_t physics_polygons = 0;  // stepped over, counted
    DatVector3 sort_centre{};
    DatPolygons drawing;  // only these are drawn; each drawn side's surface index names one of `surfaces`,
                          // and each vertex id one of `vertices`
    std::optional<std::uint32_t> degrade_id;  // a DegradeInfo (0x11...)
    friend bool operator==(const DatGfxObj&, const DatGfxObj&) = default;
};
std::expected<DatGfxObj, DatFileFault> read_gfx_obj(std::uint32_t id, std::span<const std::byte> record);

// ---- DegradeInfo (0x11000000-0x1100FFFF): a model at several levels of detail ----

struct DatDegradeInfo {
    struct Level {
        std::uint32_t gfx_obj_id, mode;
        float minimum, ideal, maximum;  // distances
        friend bool operator==(const Level&, const Level&) = default;
    };
    std::uint32_t id;
    std::vector<Level> levels;  // the most detailed first
    friend bool operator==(const DatDegradeInfo&, const DatDegradeInfo&) = default;
};
std::expected<DatDegradeInfo, DatFileFault> read_degrade_info(std::uint32_t id, std::span<const std::byte> record);

// ---- Setup (0x02000000-0x0200FFFF): a model of parts ----

inline constexpr std::uint32_t setup_parent_indices = 0x1;
inline constexpr std::uint32_t setup_default_scales = 0x2;

// Placement keys: which placement frame is the model at rest, and which its default.
inline constexpr std::int32_t placement_default = 0;
inline constexpr std::int32_t placement_resting = 101;

struct DatSetup {
    struct Placement {
        std::int32_t key;
        std::vector<DatFrame> frames;  // one a part
        std::size_t hooks;             // read to step over, counted
        friend bool operator==(const Placement&, const Placement&) = default;
    };
    std::uint32_t id;
    std::uint32_t flags;
    std::vector<std::uint32_t> parts;    // their GfxObj ids
    std::vector<std::uint32_t> parents;  // one a part (0xFFFFFFFF: none), with setup_parent_indices
    std::vector<DatVector3> scales;      // one a part, with setup_default_scales
    std::size_t holding_locations = 0, connection_points = 0, cylinder_spheres = 0, spheres = 0, lights = 0;
    std::vector<Placement> placements;
    friend bool operator==(const DatSetup&, const DatSetup&) = default;

    // The placement a model is shown in: the Resting one, else the Default, else none.
    const Placement* shown_placement() const;
};
std::expected<DatSetup, DatFileFault> read_setup(std::uint32_t id, std::span<const std::byte> record);

// ---- Environment (0x0D000000-0x0D00FFFF) and EnvCell: rooms ----

struct DatCellStructure {
    std::uint32_t key;
    DatVertices vertices;
    DatPolygons polygons;  // drawn; their surface indices index an EnvCell's surfaces, each vertex id one here
    std::vector<std::uint16_t> portal_polygons;
    std::size_t physics_polygons = 0;
    friend bool operator==(const DatCellStructure&, const DatCellStructure&) = default;
};

struct DatEnvironment {
    std::uint32_t id;
    std::vector<DatCellStructure> structures;
    const DatCellStructure* structure(std::uint32_t key) const;
    friend bool operator==(const DatEnvironment&, const DatEnvironment&) = default;
};
std::expected<DatEnvironment, DatFileFault> read_environment(std::uint32_t id, std::span<const std::byte> record);

inline constexpr std::uint32_t env_cell_static_objects = 0x2;
inline constexpr std::uint32_t env_cell_restriction = 0x8;

struct DatEnvCell {
    struct Portal {
        std::uint16_t flags, polygon, other_cell, other_portal;
        friend bool operator==(const Portal&, const Portal&) = default;
    };
    struct StaticObject {
        std::uint32_t id;  // a Setup or a GfxObj
        DatFrame frame;    // in the landblock's space
        friend bool operator==(const StaticObject&, const StaticObject&) = default;
    };
    std::uint32_t id, flags;
    std::vector<std::uint32_t> surfaces;  // 0x08... ids
    std::uint32_t environment;            // 0x0D...
    std::uint16_t structure;              // which cell structure of it, by key
    DatFrame frame;                       // where the cell stands in its landblock
    std::vector<Portal> portals;
    std::vector<std::uint16_t> visible_cells;
    std::vector<StaticObject> static_objects;
    std::optional<std::uint32_t> restriction;
    friend bool operator==(const DatEnvCell&, const DatEnvCell&) = default;
};
std::expected<DatEnvCell, DatFileFault> read_env_cell(std::uint32_t id, std::span<const std::byte> record);

}  // namespace fernhollow
