#include "bin/kilndat/model_mesh.hpp"

#include <array>
#include <cmath>
#include <map>
#include <unordered_map>

namespace kilndat {
namespace {

using fernhollow::DatPolygons;
using fernhollow::DatVertices;
using Vector = std::array<double, 3>;

Vector vector_of(const fernhollow::DatVector3& v)
{
    return {v.x, v.y, v.z};
}

// The vector made unit length; nullopt for one of length 0.
std::optional<Vector> unit(const Vector& v)
{
    const double length = std::sqrt((v[0] * v[0]) + (v[1] * v[1]) + (v[2] * v[2]));
    if (length == 0) return std::nullopt;
    return Vector{v[0] / length, v[1] / length, v[2] / length};
}

// A polygon's own normal, from its first three vertices (counter-clockwise seen from its positive side);
// (0, 0, 1) where they give none.
Vector polygon_normal(const DatVertices& vertices, const DatPolygons& list, const DatPolygons::Polygon& polygon)
{
    const auto at = [&](std::size_t i) {
        return vector_of(vertices.vertices[static_cast<std::size_t>(list.vertex_ids[polygon.first + i])].position);
    };
    const auto a = at(0);
    const auto b = at(1);
    const auto c = at(2);
    const Vector u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const Vector v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const Vector cross{(u[1] * v[2]) - (u[2] * v[1]), (u[2] * v[0]) - (u[0] * v[2]), (u[0] * v[1]) - (u[1] * v[0])};
    return unit(cross).value_or(Vector{0, 0, 1});
}

// One side of a polygon as it is drawn.
struct Side {
    bool back;
    std::int16_t surface;
    const std::vector<std::uint8_t>* uvs;  // its UV indices; null where it has none
};

class Group {
public:
    // The glTF vertex for (vertex, UV, side), and for the polygon too where `own_normal` is given.
    std::uint32_t vertex(const DatVertices& vertices, std::int16_t id, std::uint8_t uv_index, bool back,
                         std::optional<std::uint32_t> polygon, const std::optional<Vector>& own_normal)
    {
        const auto& stored = vertices.vertices[static_cast<std::size_t>(id)];
        // A UV index past the vertex's UVs takes its first; a vertex with none takes (0, 0).
        const std::uint8_t uv = uv_index < stored.uv_count ? uv_index : 0;
        const std::uint64_t key = static_cast<std::uint64_t>(static_cast<std::uint16_t>(id)) |
                                  (std::uint64_t{uv} << 16U) | (std::uint64_t{back ? 1U : 0U} << 24U) |
                                  (polygon ? (std::uint64_t{*polygon} + 1) << 25U : 0);
        const auto [found, added] = made_.try_emplace(key, static_cast<std::uint32_t>(triangles.vertex_count()));
        if (!added) return found->second;
        // Only a vertex whose stored normal has a length comes without a normal of its own.
        const auto normal = own_normal.value_or(unit(vector_of(stored.normal)).value_or(Vector{0, 0, 1}));
        const double sign = back ? -1 : 1;
        triangles.positions.insert(triangles.positions.end(),
                                   {stored.position.x, stored.position.y, stored.position.z});
        for (const auto component : normal) triangles.normals.push_back(static_cast<float>(sign * component));
        const auto coordinates =
            stored.uv_count == 0 ? fernhollow::DatUv{0, 0} : vertices.uvs[stored.first_uv + std::size_t{uv}];
        triangles.uvs.insert(triangles.uvs.end(), {coordinates.u, coordinates.v});
        return found->second;
    }

    gltf::Triangles triangles;

private:
    std::unordered_map<std::uint64_t, std::uint32_t> made_;
};

}  // namespace

namespace {

// The sides a polygon draws: its front, and its back where sides is 1 (as the front) or 2 (its own).
std::vector<Side> sides_of(const DatPolygons& polygons, const DatPolygons::Polygon& polygon)
{
    std::vector<Side> sides{
        {false, polygon.positive_surface, polygon.has_positive_uvs ? &polygons.positive_uvs : nullptr}};
    if (polygon.sides == 1) sides.push_back({true, polygon.positive_surface, sides.front().uvs});
    if (polygon.sides == 2) {
        sides.push_back({true, polygon.negative_surface, polygon.has_negative_uvs ? &polygons.negative_uvs : nullptr});
    }
    return sides;
}

// One side of polygon `p` as a fan into its group: its corners' vertices, then its triangles.
void draw_side(const DatVertices& vertices, const DatPolygons& polygons, std::size_t p, const Side& side, Group& group,
               std::optional<Vector>& own)
{
    const auto& polygon = polygons.polygons[p];
    const std::size_t n = polygon.vertex_count;
    std::vector<std::uint32_t> corner(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto id = polygons.vertex_ids[polygon.first + i];
        // A vertex whose stored normal has length 0 takes the polygon's, and is a vertex of this polygon alone.
        const bool zero = !unit(vector_of(vertices.vertices[static_cast<std::size_t>(id)].normal)).has_value();
        if (zero && !own) own = polygon_normal(vertices, polygons, polygon);
        const auto uv = side.uvs != nullptr ? (*side.uvs)[polygon.first + i] : std::uint8_t{0};
        corner[i] =
            group.vertex(vertices, id, uv, side.back,
                         zero ? std::optional{static_cast<std::uint32_t>(p)} : std::nullopt, zero ? own : std::nullopt);
    }
    auto& indices = group.triangles.indices;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (side.back) {
            indices.insert(indices.end(), {corner[0], corner[i + 1], corner[i]});
        } else {
            indices.insert(indices.end(), {corner[0], corner[i], corner[i + 1]});
        }
    }
}

}  // namespace

std::vector<SurfaceTriangles> model_triangles(const DatVertices& vertices, const DatPolygons& polygons,
                                              const std::function<std::size_t(std::int16_t surface)>& group_of)
{
    std::map<std::size_t, Group> groups;
    for (std::size_t p = 0; p < polygons.polygons.size(); ++p) {
        if (polygons.polygons[p].vertex_count < 3) continue;  // draws nothing
        std::optional<Vector> own;                            // the polygon's own normal, once a vertex needs it
        for (const auto& side : sides_of(polygons, polygons.polygons[p])) {
            draw_side(vertices, polygons, p, side, groups[group_of(side.surface)], own);
        }
    }
    std::vector<SurfaceTriangles> out;
    out.reserve(groups.size());
    for (auto& [group, made] : groups) out.push_back({group, std::move(made.triangles)});
    return out;
}

}  // namespace kilndat
