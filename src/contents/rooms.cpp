/*
 * Reads environments, which hold room structures under keys, and EnvCells, which each name an
 * environment and a structure and add surfaces, a frame, portals and objects of their own. The two
 * records are read independently: a cell's structure number is stored without being looked up, and
 * DatEnvironment::structure is the lookup by key.
 */
#include "contents/content_reader.hpp"
#include "contents/geometry.hpp"
#include "tools/without_throwing.hpp"

#include <fernhollow-tools/dat_models.hpp>

#include <algorithm>
#include <string>

namespace fernhollow {
namespace {

// The three counts stand together at the front, but what they count lies apart: polygons and
// portals come after the vertices, physics polygons only after the cell tree. They are therefore
// all held until needed.
DatCellStructure read_structure(ContentReader& in, std::uint32_t key)
{
    DatCellStructure structure{key, {}, {}, {}};
    const auto polygons = in.u32("polygon count");
    const auto physics = in.u32("physics polygon count");
    const auto portals = in.u32("portal count");
    structure.vertices = read_vertices(in);
    const auto name = "structure " + std::to_string(key) + "'s polygon";
    // A structure carries no surface list, so nullopt leaves the surface numbers of its sides
    // unchecked; the surfaces are listed in the EnvCell record.
    structure.polygons = read_polygons(in, polygons, name, structure.vertices, std::nullopt);
    if (in.counts(portals, 2, "portal", "portals")) {
        structure.portal_polygons.reserve(portals);
        for (std::uint32_t i = 0; i < portals; ++i) structure.portal_polygons.push_back(in.u16("portal polygons"));
    }
    // Portals are 2 bytes each, so an odd count can end off a 4-byte boundary. From an offset of
    // 40, 3 portals end at 46 and 2 bytes of padding lead to 48, where the tree starts.
    skip_padding(in, "portals' padding");
    skip_tree(in, TreeKind::Cell);
    skip_polygons(in, physics, "structure " + std::to_string(key) + "'s physics polygon");
    structure.physics_polygons = physics;
    skip_tree(in, TreeKind::Physics);
    // The flag is always there to be read; only the tree after it is optional.
    if (in.u32("drawing tree flag") != 0) skip_tree(in, TreeKind::Drawing);
    skip_padding(in, "structure's padding");
    return structure;
}

}  // namespace

// Null when no structure has the key. The pointer is into the structures vector, so it lasts only
// until that vector changes or goes away.
const DatCellStructure* DatEnvironment::structure(std::uint32_t key) const
{
    const auto found = std::ranges::find(structures, key, &DatCellStructure::key);
    return found == structures.end() ? nullptr : &*found;
}

std::expected<DatEnvironment, DatFileFault> read_environment(std::uint32_t id, std::span<const std::byte> record)
{
    return without_throwing(id, [&]() -> std::expected<DatEnvironment, DatFileFault> {
        ContentReader in{id, record};
        in.own_id();
        DatEnvironment environment{id, {}};
        const auto count = in.u32("structure count");
        // A structure is its key and three counts at least, then its vertex array's type and count.
        if (in.counts(count, 4 + 12 + 8, "cell structure", "cell structures")) {
            // intact() is asked on every turn, so that damage inside one structure ends the loop
            // however many the count still promises.
            for (std::uint32_t i = 0; i < count && in.intact(); ++i) {
                const auto key = in.u32("structure key");
                // Looks among the structures already added, before this one joins them. A repeated
                // key could never be reached, since structure() returns the first match.
                if (in.intact() && environment.structure(key) != nullptr) {
                    in.damaged_its("cell structure " + std::to_string(key) + " is given twice");
                }
                environment.structures.push_back(read_structure(in, key));
            }
        }
        return in.ends_with(std::move(environment));
    });
}

std::expected<DatEnvCell, DatFileFault> read_env_cell(std::uint32_t id, std::span<const std::byte> record)
{
    return without_throwing(id, [&]() -> std::expected<DatEnvCell, DatFileFault> {
        ContentReader in{id, record};
        in.own_id();
        DatEnvCell cell{};
        cell.id = id;
        cell.flags = in.u32("flags");
        const auto again = in.u32("id, given again");
        if (in.intact() && again != id) in.damaged_it("gives its id again as " + hex_id(again));
        const auto surfaces = in.u8("surface count");
        const auto portals = in.u8("portal count");
        const auto visible = in.u16("visible cell count");
        // The record stores only the low 16 bits of each surface id, and the high part is put back
        // here: 0x0012 becomes 0x08000012. The environment's id is rebuilt the same way with
        // 0x0D000000. The counts are one or two bytes wide, which bounds these loops to 255
        // surfaces, 255 portals and 65535 visible cells.
        for (std::uint32_t i = 0; i < surfaces; ++i) cell.surfaces.push_back(0x08000000U | in.u16("surfaces"));
        cell.environment = 0x0D000000U | in.u16("environment");
        cell.structure = in.u16("cell structure");
        cell.frame = read_frame(in, "frame", "frame");
        for (std::uint32_t i = 0; i < portals; ++i) {
            const auto flags = in.u16("portals");
            const auto polygon = in.u16("portals");
            const auto other_cell = in.u16("portals");
            cell.portals.push_back({flags, polygon, other_cell, in.u16("portals")});
        }
        for (std::uint32_t i = 0; i < visible; ++i) cell.visible_cells.push_back(in.u16("visible cells"));
        if ((cell.flags & env_cell_static_objects) != 0) {
            const auto count = in.u32("static object count");
            // This count is a full u32, so unlike those above it is checked first: an object is a
            // 4-byte id and a 28-byte frame, and 2 of them take 64 bytes.
            if (in.counts(count, 4 + 28, "static object", "static objects")) {
                for (std::uint32_t i = 0; i < count && in.intact(); ++i) {
                    const auto object = in.u32("static objects");
                    cell.static_objects.push_back(
                        {object, read_frame(in, "static objects", "static object " + std::to_string(i))});
                }
            }
        }
        if ((cell.flags & env_cell_restriction) != 0) cell.restriction = in.u32("restriction object");
        return in.ends_with(std::move(cell));
    });
}

}  // namespace fernhollow
