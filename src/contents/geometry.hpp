// The pieces that models, Setups and rooms share, read from a record in order: packed counts, frames,
// vertex arrays, polygons, and the three kinds of BSP tree, walked without recursion.
#pragma once

#include "contents/layer.hpp"

#include "contents/content_reader.hpp"

#include <fernhollow-tools/dat_models.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace fernhollow {

// A packed count: one byte below 0x80, two below 0xC0, else four.
std::uint32_t read_packed(ContentReader& in, std::string_view field);

// A float that must be a number: the record is damaged where it is not (`what` says whose: "vertex 3's
// position").
float read_finite(ContentReader& in, std::string_view field, const std::string& what);
DatVector3 read_vector(ContentReader& in, std::string_view field, const std::string& what);
DatFrame read_frame(ContentReader& in, std::string_view field, const std::string& what);

// A vertex array: its type 1, each vertex's id its place, its positions, normals and UVs numbers.
DatVertices read_vertices(ContentReader& in);

// `count` keyed polygons (`what`: "drawing polygon"), each checked against the vertices and, where
// `surfaces` is given, the number of surfaces their drawn sides may name.
DatPolygons read_polygons(ContentReader& in, std::uint32_t count, std::string_view what, const DatVertices& vertices,
                          std::optional<std::size_t> surfaces);

// The same, read to step over and not kept: physics polygons.
void skip_polygons(ContentReader& in, std::uint32_t count, std::string_view what);

enum class TreeKind { Drawing, Physics, Cell };

// A BSP tree stepped over, node by node with a stack of its own: a tag no tree has, or a tree that runs past
// the record, damages it; every tree its bytes can hold is read, however deep.
void skip_tree(ContentReader& in, TreeKind kind);

// Bytes up to the next offset that is a multiple of 4 from the record's start.
void skip_padding(ContentReader& in, std::string_view field);

}  // namespace fernhollow
