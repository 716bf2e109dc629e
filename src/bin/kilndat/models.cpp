#include "bin/kilndat/models.hpp"

#include "bin/kilndat/gltf.hpp"
#include "bin/kilndat/materials.hpp"
#include "bin/kilndat/model_mesh.hpp"
#include "tools/counted.hpp"
#include "tools/hex.hpp"

#include <fernhollow-tools/dat_models.hpp>
#include <fernhollow-tools/dat_types.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <variant>

namespace kilndat {
namespace {

using fernhollow::DatFileType;

// The most nodes a file is written with. A room's objects are Setups, each a node a part: records that
// multiply (a cell of 30,000 objects, each of a Setup of 10,000 parts) would otherwise make billions.
constexpr std::size_t most_nodes = 1'000'000;

// From the archive's frame, z up, to glTF's, y up: a quarter turn about x.
constexpr std::array<float, 4> z_up_to_y_up{-0.7071068F, 0, 0, 0.7071068F};

// Where a node stands, from a frame: its origin, and its rotation made unit length and written x, y, z, w
// (none where it turns nothing, or is of length 0 and so says nothing).
void place(gltf::Node& node, const fernhollow::DatFrame& frame)
{
    const auto& o = frame.origin;
    if (o.x != 0 || o.y != 0 || o.z != 0) node.translation = std::array{o.x, o.y, o.z};
    const auto& q = frame.rotation;
    const double length =
        std::sqrt((double{q.w} * q.w) + (double{q.x} * q.x) + (double{q.y} * q.y) + (double{q.z} * q.z));
    if (length == 0 || (q.x == 0 && q.y == 0 && q.z == 0)) return;
    node.rotation = std::array{static_cast<float>(q.x / length), static_cast<float>(q.y / length),
                               static_cast<float>(q.z / length), static_cast<float>(q.w / length)};
}

class Scene {
public:
    Scene(std::uint32_t id, ModelSources& sources) : sources_(sources)
    {
        gltf::Node root_node{fernhollow::hex_id(id)};
        root_node.rotation = z_up_to_y_up;
        document_.add_node(std::move(root_node));
    }

    // A node under `parent`, its index; none once the file holds as many as it may (and then it is not
    // written).
    std::optional<std::size_t> add_node(std::size_t parent, gltf::Node node)
    {
        if (nodes_ >= most_nodes) {
            too_many_ = true;
            return std::nullopt;
        }
        ++nodes_;
        const auto index = document_.add_node(std::move(node));
        document_.node(parent).children.push_back(index);
        return index;
    }

    // The GfxObj's mesh, one however many nodes show it; none where it draws nothing.
    std::optional<std::size_t> mesh_of(const fernhollow::DatGfxObj& model)
    {
        const auto known = meshes_.find(model.id);
        if (known != meshes_.end()) return known->second;
        // The surfaces of one id draw as one: each group is the place of its id's first appearance.
        const auto& surfaces = model.surfaces;
        const auto group_of = [&](std::int16_t surface) {
            const auto id = surfaces.at(static_cast<std::size_t>(surface));
            return static_cast<std::size_t>(std::ranges::find(surfaces, id) - surfaces.begin());
        };
        gltf::Mesh mesh{fernhollow::hex_id(model.id), {}};
        for (auto& drawn : model_triangles(model.vertices, model.drawing, group_of)) {
            mesh.primitives.push_back({std::move(drawn.triangles), material(surfaces[drawn.group])});
        }
        const auto index = mesh.primitives.empty() ? std::nullopt : std::optional{document_.add_mesh(std::move(mesh))};
        meshes_.emplace(model.id, index);
        return index;
    }

    // A room's mesh: its structure's polygons with `surfaces` (an EnvCell's), or without materials where
    // none are given (an Environment's).
    std::optional<std::size_t> room_mesh(const fernhollow::DatCellStructure& structure, const std::string& name,
                                         const std::vector<std::uint32_t>* surfaces)
    {
        const auto group_of = [&](std::int16_t surface) -> std::size_t {
            if (surfaces == nullptr) return 0;
            const auto id = surfaces->at(static_cast<std::size_t>(surface));
            return static_cast<std::size_t>(std::ranges::find(*surfaces, id) - surfaces->begin());
        };
        gltf::Mesh mesh{name, {}};
        for (auto& drawn : model_triangles(structure.vertices, structure.polygons, group_of)) {
            mesh.primitives.push_back(
                {std::move(drawn.triangles),
                 surfaces != nullptr ? std::optional{material((*surfaces)[drawn.group])} : std::nullopt});
        }
        if (mesh.primitives.empty()) return std::nullopt;
        return document_.add_mesh(std::move(mesh));
    }

    void set_root_mesh(std::optional<std::size_t> mesh) { document_.node(root).mesh = mesh; }

    // A GfxObj's node under `parent`, or none where the GfxObj cannot be had (said in needs).
    std::optional<std::size_t> add_gfx_obj(std::size_t parent, std::uint32_t id, gltf::Node node)
    {
        if (too_many_) return std::nullopt;
        const auto model = needed<fernhollow::DatGfxObj>(DatFileType::GfxObj, id);
        if (!model) return std::nullopt;
        node.mesh = mesh_of(**model);
        return add_node(parent, std::move(node));
    }

    // A Setup's parts, each a node under `parent`.
    void add_parts(std::size_t parent, const fernhollow::DatSetup& setup)
    {
        const auto* placement = setup.shown_placement();
        for (std::size_t i = 0; i < setup.parts.size() && !too_many_; ++i) {
            gltf::Node node{"part " + std::to_string(i) + " " + fernhollow::hex_id(setup.parts[i])};
            if (placement != nullptr) place(node, placement->frames[i]);
            if (!setup.scales.empty()) {
                const auto& s = setup.scales[i];
                if (s.x != 1 || s.y != 1 || s.z != 1) node.scale = std::array{s.x, s.y, s.z};
            }
            add_gfx_obj(parent, setup.parts[i], std::move(node));
        }
    }

    // An object standing in a room or on the land: a Setup's parts under a node of its own, or a GfxObj.
    void add_object(std::size_t parent, std::uint32_t id, const fernhollow::DatFrame& frame)
    {
        gltf::Node node{fernhollow::hex_id(id)};
        place(node, frame);
        const auto type = fernhollow::type_of(fernhollow::DatKind::Portal, id);
        if (type == DatFileType::GfxObj) {
            add_gfx_obj(parent, id, std::move(node));
            return;
        }
        if (type != DatFileType::Setup) {
            need({type, id, {SourceFault::Why::Unusable}, "is neither a Setup nor a GfxObj"});
            return;
        }
        const auto setup = needed<fernhollow::DatSetup>(DatFileType::Setup, id);
        if (!setup) return;
        if (const auto placed = add_node(parent, std::move(node))) add_parts(*placed, **setup);
    }

    template <typename Value>
    std::optional<std::shared_ptr<const Value>> needed(DatFileType type, std::uint32_t id)
    {
        auto found = sources_.record<Value>(type, id);
        if (found) return std::move(*found);
        need(std::move(found.error()));
        return std::nullopt;
    }

    std::expected<ModelFile, ModelFault> file()
    {
        if (too_many_) return std::unexpected(too_many());
        auto glb = document_.glb();
        if (!glb) return std::unexpected(ModelTooLarge{"would take more than a glTF file can hold (4 GiB)"});
        return ModelFile{std::move(*glb), std::move(needs_)};
    }

    static constexpr std::size_t root = 0;

    static ModelTooLarge too_many()
    {
        return {"would be a glTF file of more than " + std::to_string(most_nodes) + " nodes, more than kilndat writes"};
    }

private:
    // The surface's material, one however many primitives use it.
    std::size_t material(std::uint32_t surface_id)
    {
        const auto known = materials_.find(surface_id);
        if (known != materials_.end()) return known->second;
        const auto surface = needed<fernhollow::DatSurface>(DatFileType::Surface, surface_id);
        std::shared_ptr<const Picture> picture;
        const auto* shown = surface ? surface->get() : nullptr;
        if (const auto* surface_picture = shown != nullptr && shown->picture ? &*shown->picture : nullptr) {
            const bool clipped = (shown->flags & fernhollow::surface_clipped_picture) != 0;
            auto found = sources_.picture(*surface_picture, clipped);
            if (found) {
                picture = std::move(*found);
            } else {
                need(std::move(found.error()));
            }
        }
        std::optional<std::size_t> texture;
        if (picture) {
            const auto made = textures_.find(picture.get());
            const auto index =
                made != textures_.end() ? made->second : document_.add_texture({picture->file, picture->jpeg});
            textures_.emplace(picture.get(), index);
            texture = index;
            pictures_.push_back(picture);  // held while the file is made, so that no other picture takes its place
        }
        const auto index =
            document_.add_material(material_of(surface_id, surface ? surface->get() : nullptr, picture.get(), texture));
        materials_.emplace(surface_id, index);
        return index;
    }

    void need(NeedFault fault)
    {
        if (!said_.emplace(fault.type, fault.id).second) return;
        needs_.push_back(std::move(fault));
    }

    ModelSources& sources_;
    gltf::Document document_;
    std::map<std::uint32_t, std::optional<std::size_t>> meshes_;
    std::map<std::uint32_t, std::size_t> materials_;
    std::map<const Picture*, std::size_t> textures_;
    std::vector<std::shared_ptr<const Picture>> pictures_;
    std::vector<NeedFault> needs_;
    std::set<std::pair<DatFileType, std::uint32_t>> said_;
    std::size_t nodes_ = 1;  // the root
    bool too_many_ = false;
};

// Each drawn side of the structure names one of the EnvCell's surfaces; the first that does not, said.
std::optional<std::string> surfaces_unnamed(const fernhollow::DatCellStructure& structure, std::size_t surfaces)
{
    for (const auto& polygon : structure.polygons.polygons) {
        if (polygon.vertex_count < 3) continue;
        const auto names = [&](std::int16_t surface, const char* which) -> std::optional<std::string> {
            if (surface >= 0 && static_cast<std::size_t>(surface) < surfaces) return std::nullopt;
            return "cell structure " + std::to_string(structure.key) + "'s polygon " + std::to_string(polygon.key) +
                   "'s " + which + " surface is " + std::to_string(surface) + ", and it lists " +
                   fernhollow::counted(surfaces, "surface", "surfaces");
        };
        if (auto said = names(polygon.positive_surface, "positive")) return said;
        if (polygon.sides == 2) {
            if (auto said = names(polygon.negative_surface, "negative")) return said;
        }
    }
    return std::nullopt;
}

std::expected<ModelFile, ModelFault> env_cell_file(const fernhollow::DatEnvCell& cell, ModelSources& sources)
{
    Scene scene{cell.id, sources};
    gltf::Node node{fernhollow::hex_id(cell.environment) + " structure " + std::to_string(cell.structure)};
    place(node, cell.frame);
    if (const auto environment = scene.needed<fernhollow::DatEnvironment>(DatFileType::Environment, cell.environment)) {
        const auto* structure = (*environment)->structure(cell.structure);
        if (structure == nullptr) {
            return std::unexpected(fernhollow::DatFileFault::damaged(
                {cell.id, fernhollow::DatDamage::Form::Its,
                 "cell structure " + std::to_string(cell.structure) + " is none of environment " +
                     fernhollow::hex_id(cell.environment) + "'s"}));
        }
        if (const auto unnamed = surfaces_unnamed(*structure, cell.surfaces.size())) {
            return std::unexpected(
                fernhollow::DatFileFault::damaged({cell.id, fernhollow::DatDamage::Form::Its, *unnamed}));
        }
        node.mesh = scene.room_mesh(*structure, node.name, &cell.surfaces);
    }
    // Counted before any is made: a room of many objects of many parts is refused at once.
    std::size_t nodes = 2;
    for (const auto& object : cell.static_objects) {
        nodes += 1;
        if (fernhollow::type_of(fernhollow::DatKind::Portal, object.id) != DatFileType::Setup) continue;
        if (const auto setup = sources.record<fernhollow::DatSetup>(DatFileType::Setup, object.id))
            nodes += (*setup)->parts.size();
        if (nodes > most_nodes) return std::unexpected(Scene::too_many());
    }
    scene.add_node(Scene::root, std::move(node));
    for (const auto& object : cell.static_objects) scene.add_object(Scene::root, object.id, object.frame);
    return scene.file();
}

}  // namespace

bool is_model(const fernhollow::DatRecord& read)
{
    return std::holds_alternative<fernhollow::DatGfxObj>(read) || std::holds_alternative<fernhollow::DatSetup>(read) ||
           std::holds_alternative<fernhollow::DatEnvironment>(read) ||
           std::holds_alternative<fernhollow::DatEnvCell>(read);
}

std::optional<std::expected<ModelFile, ModelFault>> model_file(std::uint32_t id, const fernhollow::DatRecord& read,
                                                               ModelSources& sources)
{
    if (const auto* model = std::get_if<fernhollow::DatGfxObj>(&read)) {
        Scene scene{id, sources};
        scene.set_root_mesh(scene.mesh_of(*model));
        return scene.file();
    }
    if (const auto* setup = std::get_if<fernhollow::DatSetup>(&read)) {
        Scene scene{id, sources};
        scene.add_parts(Scene::root, *setup);
        return scene.file();
    }
    if (const auto* environment = std::get_if<fernhollow::DatEnvironment>(&read)) {
        Scene scene{id, sources};
        for (const auto& structure : environment->structures) {
            const auto name = "structure " + std::to_string(structure.key);
            gltf::Node node{name};
            node.mesh = scene.room_mesh(structure, name, nullptr);
            scene.add_node(Scene::root, std::move(node));
        }
        return scene.file();
    }
    if (const auto* cell = std::get_if<fernhollow::DatEnvCell>(&read)) return env_cell_file(*cell, sources);
    return std::nullopt;
}

}  // namespace kilndat
