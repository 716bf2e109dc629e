/*
 * Turns the nodes, meshes, materials and pictures gathered in a Document into the bytes of one
 * .glb file. The add methods store what they are given, and glb() does the rest in a single pass.
 * JSON text is built by Object, while Accessors and Binary lay vertex data and pictures out in one
 * buffer and hand back the indices by which the JSON refers to them. Indices are positions in
 * lists, so the order in which things are added and written is part of the format. Lengths are
 * settled and checked before the output is assembled.
 */
#include "bin/kilndat/gltf.hpp"

#include "bin/kilndat/output.hpp"
#include "tools/version.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>

namespace kilndat::gltf {
namespace {

// The numbers glTF gives what a buffer view holds and how an accessor's components are stored.
constexpr int array_buffer = 34962;
constexpr int element_array_buffer = 34963;
constexpr int unsigned_short = 5123;
constexpr int unsigned_int = 5125;
constexpr int float_component = 5126;
// A sampler's wrap mode: texture coordinates outside 0 to 1 tile the picture.
constexpr int repeat = 10497;

// The shortest decimal that reads back as the same float, the same digits on every platform; no locale.
// JSON has no number that is not one: null (only a surface's luminosity or diffuse can be).
std::string number(float value)
{
    if (!std::isfinite(value)) return "null";
    // The shortest form of a float is a sign, at most nine digits, a point and a short exponent,
    // so 32 characters hold it and the error code needs no test.
    std::array<char, 32> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    return {digits.data(), written.ptr};
}

std::string numbers(std::span<const float> values)
{
    // Values 1, 0.5 and -2 give [1,0.5,-2]; an empty span gives [].
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i == 0 ? "" : ",") + number(values[i]);
    return out + "]";
}

std::string indices(std::span<const std::size_t> values)
{
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) out += (i == 0 ? "" : ",") + std::to_string(values[i]);
    return out + "]";
}

// A JSON object's members, written in the order given. Names are glTF's own, which need no escaping.
class Object {
public:
    // The value goes in as it is, so it must already be valid JSON; plain strings go through
    // text(), which quotes them. The returned reference lets calls be chained, but on a temporary
    // Object it lasts only to the end of the statement: keep the result by value, with auto, not
    // auto&.
    Object& member(std::string_view name, std::string_view json)
    {
        if (!text_.empty()) text_ += ',';
        text_ += '"';
        text_ += name;
        text_ += "\":";
        text_ += json;
        return *this;
    }
    Object& member(std::string_view name, std::size_t value) { return member(name, std::to_string(value)); }
    Object& text(std::string_view name, std::string_view value) { return member(name, json_string(value)); }
    std::string str() const { return "{" + text_ + "}"; }

private:
    std::string text_;
};

// A list of JSON values, with the name it goes by; left out of the file where it is empty, as glTF asks.
struct List {
    std::string_view name;
    std::vector<std::string> items;
};

// The binary chunk as it is laid out: each piece at an offset that is a multiple of 4, and what holds it. A
// picture is held where it is, shared, and copied once, into the file.
class Binary {
public:
    // Takes ownership of the bytes and returns the index of their buffer view. The target is for
    // vertex and index data; pictures have none.
    std::size_t view(std::vector<std::byte> bytes, std::optional<int> target)
    {
        const auto size = bytes.size();  // before the bytes are moved: arguments are evaluated in no set order
        return add(size, target, Piece{std::move(bytes), nullptr});
    }

    std::size_t shared_view(std::shared_ptr<const std::vector<std::byte>> bytes)
    {
        // The length is read first because the pointer is moved from in the next statement; it
        // must not be null.
        const auto size = bytes->size();
        return add(size, std::nullopt, Piece{{}, std::move(bytes)});
    }

    template <typename Value>
    std::size_t view_of(std::span<const Value> values, int target)
    {
        // The bytes are copied, so the caller's array may go as soon as this returns;
        // Accessors::indices relies on that for its local 16-bit array.
        const auto bytes = std::as_bytes(values);
        return view(std::vector<std::byte>(bytes.begin(), bytes.end()), target);
    }

    std::uint64_t size() const { return size_; }
    const std::vector<std::string>& views() const { return views_; }

    // Each piece, and the zeros that pad it, appended.
    void append_to(std::vector<std::byte>& out) const
    {
        for (const auto& piece : pieces_) {
            // Both branches are const lvalues, so this binds to the bytes in place and copies no
            // picture.
            const auto& bytes = piece.shared ? *piece.shared : piece.owned;
            out.insert(out.end(), bytes.begin(), bytes.end());
            // Five bytes take (4 - 1) % 4 = 3 zeros; the outer remainder turns 4 into 0 for a
            // length that is already a multiple. This must agree with the rounding in add(), or
            // the offsets already written in the views would be wrong.
            out.resize(out.size() + ((4 - (bytes.size() % 4)) % 4), std::byte{0});
        }
    }

private:
    struct Piece {
        std::vector<std::byte> owned;
        // Where this is set it is what gets written, and owned is left empty.
        std::shared_ptr<const std::vector<std::byte>> shared;
    };

    // The view's offset is the size so far, so it is written before size_ grows. byteLength is the
    // true length while size_ advances by the padded one: after a piece of 5 bytes at offset 0,
    // the next starts at 8.
    std::size_t add(std::size_t length, std::optional<int> target, Piece piece)
    {
        auto view = Object{}.member("buffer", std::size_t{0}).member("byteOffset", size_).member("byteLength", length);
        if (target) view.member("target", std::to_string(*target));
        views_.push_back(view.str());
        size_ += (length + 3) & ~std::uint64_t{3};
        pieces_.push_back(std::move(piece));
        return views_.size() - 1;
    }

    // Kept in step with views_: piece i is what view i describes, and both stay in the order
    // added.
    std::vector<Piece> pieces_;
    std::vector<std::string> views_;
    // Padding included, so it is always a multiple of 4.
    std::uint64_t size_ = 0;
};

// Each primitive's arrays, as accessors of the binary chunk.
class Accessors {
public:
    explicit Accessors(Binary& binary) : binary_(binary) {}

    // Adds one buffer view and one accessor over it, and returns the accessor's index. The count
    // is of vertices, not floats: 12 floats of 3 components are 4.
    std::size_t floats(std::span<const float> values, std::size_t components, bool bounds)
    {
        const auto count = values.size() / components;
        auto accessor = Object{}
                            .member("bufferView", binary_.view_of(values, array_buffer))
                            .member("componentType", std::to_string(float_component))
                            .member("count", count)
                            .text("type", components == 2 ? "VEC2" : "VEC3");
        if (bounds) {
            // A position accessor says its least and greatest values, each exactly one of the values.
            std::vector<float> least(components, std::numeric_limits<float>::infinity());
            std::vector<float> most(components, -std::numeric_limits<float>::infinity());
            // The values are interleaved, so i % components picks the axis: positions (1,5,0) and
            // (-2,3,4) give min [-2,3,0] and max [1,5,4].
            for (std::size_t i = 0; i < values.size(); ++i) {
                least[i % components] = std::min(least[i % components], values[i]);
                most[i % components] = std::max(most[i % components], values[i]);
            }
            accessor.member("min", numbers(least)).member("max", numbers(most));
        }
        accessors_.push_back(accessor.str());
        return accessors_.size() - 1;
    }

    // Indices as 16 bits where every vertex fits (none of them the value that restarts a strip), else 32.
    std::size_t indices(std::span<const std::uint32_t> values, std::size_t vertices)
    {
        // Each index must be below the vertex count. With at most 65535 vertices the greatest is
        // then 65534, so narrowing loses nothing and 65535, the restart value, never appears.
        std::size_t view = 0;
        int type = unsigned_int;
        if (vertices <= std::numeric_limits<std::uint16_t>::max()) {
            std::vector<std::uint16_t> narrow(values.begin(), values.end());
            // The span is spelled out because view_of cannot deduce its element type from a
            // vector.
            view = binary_.view_of(std::span<const std::uint16_t>{narrow}, element_array_buffer);
            type = unsigned_short;
        } else {
            view = binary_.view_of(values, element_array_buffer);
        }
        accessors_.push_back(Object{}
                                 .member("bufferView", view)
                                 .member("componentType", std::to_string(type))
                                 .member("count", values.size())
                                 .text("type", "SCALAR")
                                 .str());
        return accessors_.size() - 1;
    }

    const std::vector<std::string>& all() const { return accessors_; }

private:
    // Held by reference, since pictures are added to the same Binary and all views share one
    // numbering; it must outlive this object.
    Binary& binary_;
    std::vector<std::string> accessors_;
};

std::string primitive_json(const Primitive& primitive, Accessors& accessors)
{
    // Chained calls evaluate their arguments left to right, which fixes the accessor order. Each
    // primitive takes four: the first has positions 0, normals 1, texture coordinates 2 and
    // indices 3, and the next starts at 4.
    const auto& t = primitive.triangles;
    auto attributes = Object{}
                          .member("POSITION", accessors.floats(t.positions, 3, true))
                          .member("NORMAL", accessors.floats(t.normals, 3, false))
                          .member("TEXCOORD_0", accessors.floats(t.uvs, 2, false));
    auto json = Object{}
                    .member("attributes", attributes.str())
                    .member("indices", accessors.indices(t.indices, t.vertex_count()));
    // Tests that an index is present, not that it is nonzero: material 0 is written like the
    // others.
    if (primitive.material) json.member("material", *primitive.material);
    return json.str();
}

std::string material_json(const Material& material)
{
    auto pbr = Object{};
    // White is glTF's default factor, so it is left out.
    if (material.base_colour != std::array<float, 4>{1, 1, 1, 1})
        pbr.member("baseColorFactor", numbers(material.base_colour));
    if (material.texture) pbr.member("baseColorTexture", Object{}.member("index", *material.texture).str());
    // Nothing of the archives is metal: glTF's default of a fully metallic surface would draw every model dark.
    pbr.member("metallicFactor", "0");
    auto json = Object{}.text("name", material.name).member("pbrMetallicRoughness", pbr.str());
    // Opaque is glTF's default and writes nothing. With MASK, a texel of alpha 0.5 or more is
    // drawn solid and the rest not at all.
    if (material.alpha == AlphaMode::Mask) json.text("alphaMode", "MASK").member("alphaCutoff", "0.5");
    if (material.alpha == AlphaMode::Blend) json.text("alphaMode", "BLEND");
    // Extras are application data, which glTF viewers are free to ignore; both numbers are written
    // or neither.
    if (const auto& extras = material.luminosity_diffuse) {
        json.member("extras",
                    Object{}.member("luminosity", number((*extras)[0])).member("diffuse", number((*extras)[1])).str());
    }
    return json.str();
}

std::string node_json(const Node& node)
{
    auto json = Object{}.text("name", node.name);
    if (node.mesh) json.member("mesh", *node.mesh);
    // A transform part that is absent takes glTF's default: no translation, no rotation, scale 1.
    if (node.translation) json.member("translation", numbers(*node.translation));
    if (node.rotation) json.member("rotation", numbers(*node.rotation));
    if (node.scale) json.member("scale", numbers(*node.scale));
    // glTF does not allow an empty children array, so a leaf has no such member.
    if (!node.children.empty()) json.member("children", indices(node.children));
    return json.str();
}

// The items are JSON already and are joined unescaped; an item's place here is the index others
// refer to it by.
std::string list_json(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) out += (i == 0 ? "" : ",") + items[i];
    return out + "]";
}

void append_u32(std::vector<std::byte>& out, std::uint32_t value)
{
    // Lowest byte first, as GLB requires whatever the machine's own order: 2 becomes 02 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::byte>((value >> shift) & 0xFFU));
}

}  // namespace

std::size_t Document::add_node(Node node)
{
    // Growing the vector may move the nodes, so a reference obtained from node() must not be kept
    // across this call. Indices stay good, as nothing is ever removed.
    nodes_.push_back(std::move(node));
    return nodes_.size() - 1;
}

std::size_t Document::add_mesh(Mesh mesh)
{
    meshes_.push_back(std::move(mesh));
    return meshes_.size() - 1;
}

std::size_t Document::add_material(Material material)
{
    materials_.push_back(std::move(material));
    return materials_.size() - 1;
}

std::size_t Document::add_texture(Image image)
{
    // The index serves for both texture and image, because glb() writes texture i with image i as
    // its source.
    images_.push_back(std::move(image));
    return images_.size() - 1;
}

// Builds everything afresh from the stored parts and changes none of them, so it can be called
// again after more is added.
std::optional<std::vector<std::byte>> Document::glb() const
{
    Binary binary;
    Accessors accessors{binary};
    // The code below fills these by position, so the order here must match the indices 0 to 5; it
    // is also the order in the JSON.
    std::vector<List> lists{{"nodes", {}},    {"meshes", {}}, {"materials", {}},
                            {"textures", {}}, {"images", {}}, {"samplers", {}}};
    for (const auto& node : nodes_) lists[0].items.push_back(node_json(node));
    for (const auto& mesh : meshes_) {
        std::vector<std::string> primitives;
        primitives.reserve(mesh.primitives.size());
        for (const auto& primitive : mesh.primitives) primitives.push_back(primitive_json(primitive, accessors));
        lists[1].items.push_back(Object{}.text("name", mesh.name).member("primitives", list_json(primitives)).str());
    }
    for (const auto& material : materials_) lists[2].items.push_back(material_json(material));
    for (std::size_t i = 0; i < images_.size(); ++i) {
        lists[3].items.push_back(Object{}.member("sampler", std::size_t{0}).member("source", i).str());
        // Only the pointer is shared here; the picture's bytes are copied once the total length
        // has been accepted.
        const auto view = binary.shared_view(images_[i].bytes);
        lists[4].items.push_back(
            Object{}.member("bufferView", view).text("mimeType", images_[i].jpeg ? "image/jpeg" : "image/png").str());
    }
    // One sampler serves all textures, which is why each names sampler 0.
    if (!images_.empty()) {
        lists[5].items.push_back(
            Object{}.member("wrapS", std::to_string(repeat)).member("wrapT", std::to_string(repeat)).str());
    }
    // The scene names node 0 whatever was added, so the root has to be added before any other
    // node. Other nodes are drawn only if they can be reached from it through children.
    auto json = Object{}
                    .member("asset", Object{}
                                         .text("version", "2.0")
                                         .text("generator", "kilndat " + std::string{fernhollow::package_version})
                                         .str())
                    .member("scene", std::size_t{0})
                    .member("scenes", "[" + Object{}.member("nodes", "[0]").str() + "]");
    for (const auto& list : lists) {
        if (!list.items.empty()) json.member(list.name, list_json(list.items));
    }
    // A buffer may not be empty in glTF, so without binary data its members and the chunk below
    // are both left out. The buffer has no uri, which is how glTF says that its bytes are in the
    // file's own binary chunk.
    if (binary.size() != 0) {
        json.member("accessors", list_json(accessors.all()))
            .member("bufferViews", list_json(binary.views()))
            .member("buffers", "[" + Object{}.member("byteLength", binary.size()).str() + "]");
    }
    const auto text = json.str();
    const auto json_length = (text.size() + 3) & ~std::size_t{3};
    // A 12-byte file header, then 8 bytes of header before each chunk. With 101 bytes of JSON,
    // padded to 104, and 8 of binary, that is 12 + 8 + 104 + 8 + 8 = 140. The sum is made in 64
    // bits so that an excess is seen rather than wrapped; once it passes the test, the narrowing
    // casts below lose nothing.
    const auto total = std::uint64_t{12} + 8 + json_length + (binary.size() != 0 ? 8 + binary.size() : 0);
    if (total > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    std::vector<std::byte> out;
    out.reserve(total);
    append_u32(out, 0x46546C67);  // "glTF"
    append_u32(out, 2);
    append_u32(out, static_cast<std::uint32_t>(total));
    append_u32(out, static_cast<std::uint32_t>(json_length));
    append_u32(out, 0x4E4F534A);  // "JSON"
    const auto json_bytes = std::as_bytes(std::span{text});
    out.insert(out.end(), json_bytes.begin(), json_bytes.end());
    // GLB pads the JSON chunk with spaces, which a parser skips, and the binary chunk with zeros.
    out.resize(out.size() + (json_length - text.size()), std::byte{' '});
    if (binary.size() != 0) {
        // Already a multiple of 4, so the chunk needs no padding of its own and append_to() writes
        // exactly this many bytes.
        append_u32(out, static_cast<std::uint32_t>(binary.size()));
        append_u32(out, 0x004E4942);  // "BIN"
        binary.append_to(out);
    }
    return out;
}

}  // namespace kilndat::gltf
