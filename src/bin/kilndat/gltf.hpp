// A glTF 2.0 binary file (.glb) of one scene: what kilndat writes of a model, built up as nodes, meshes,
// materials and embedded pictures, then laid out in one go. Only what kilndat writes is here; every number
// is written so that it reads back as the same float, and the file is the same bytes on every platform.
#pragma once

#include "bin/kilndat/layer.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kilndat::gltf {

// The triangles of one primitive: a vertex's position, normal and texture coordinates at the same place of
// each array (three, three and two floats), and three indices a triangle.
struct Triangles {
    std::vector<float> positions, normals, uvs;
    std::vector<std::uint32_t> indices;

    std::size_t vertex_count() const { return positions.size() / 3; }
};

struct Primitive {
    Triangles triangles;
    std::optional<std::size_t> material;
};

struct Mesh {
    std::string name;
    std::vector<Primitive> primitives;
};

enum class AlphaMode : std::uint8_t { Opaque, Mask, Blend };

// A picture embedded in the file as it is: a PNG or a JPEG file, shared with whoever else holds it.
struct Image {
    std::shared_ptr<const std::vector<std::byte>> bytes;
    bool jpeg;
};

struct Material {
    explicit Material(std::string named) : name(std::move(named)) {}
    std::string name;
    std::array<float, 4> base_colour{1, 1, 1, 1};  // linear
    std::optional<std::size_t> texture;            // into the file's textures, each one image
    AlphaMode alpha = AlphaMode::Opaque;
    std::optional<std::array<float, 2>> luminosity_diffuse;  // in the material's extras
};

struct Node {
    explicit Node(std::string named) : name(std::move(named)) {}
    std::string name;
    std::optional<std::size_t> mesh;
    std::optional<std::array<float, 3>> translation, scale;
    std::optional<std::array<float, 4>> rotation;  // x, y, z, w; unit length
    std::vector<std::size_t> children;
};

class Document {
public:
    // Each returns the index of what it adds; node 0, added first, is the scene's one root.
    std::size_t add_node(Node node);
    std::size_t add_mesh(Mesh mesh);
    std::size_t add_material(Material material);
    std::size_t add_texture(Image image);  // a texture of its own image, sampled repeating both ways

    Node& node(std::size_t index) { return nodes_.at(index); }

    // The .glb file's bytes; nullopt where they would pass the 4 GiB its lengths can say.
    std::optional<std::vector<std::byte>> glb() const;

private:
    std::vector<Node> nodes_;
    std::vector<Mesh> meshes_;
    std::vector<Material> materials_;
    std::vector<Image> images_;
};

}  // namespace kilndat::gltf
