// A model's polygons as glTF triangles: each polygon of n >= 3 vertices a fan in stored order (glTF's
// front face), its back too where it has one (sides 1 and 2: the fan reversed, normals negated, sides 2 with
// its negative surface and UVs); a vertex for each (vertex, UV, side) used, and for each polygon too where
// the stored normal is of length 0; normals of unit length; UVs as stored.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "bin/kilndat/gltf.hpp"

#include <fernhollow-tools/dat_models.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kilndat {

// The triangles drawn with one group of surfaces.
struct SurfaceTriangles {
    std::size_t group;
    gltf::Triangles triangles;
};

// The triangles of the drawn sides, one entry a group, the groups in increasing order; `group_of` says which
// group a side's surface index draws with (the surfaces of one id are one group).
std::vector<SurfaceTriangles> model_triangles(const fernhollow::DatVertices& vertices,
                                              const fernhollow::DatPolygons& polygons,
                                              const std::function<std::size_t(std::int16_t surface)>& group_of);

}  // namespace kilndat
