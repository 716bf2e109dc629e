/*
 * Turns two kinds of record, a model and a list of levels, from raw bytes into structs. Each
 * reader drives one ContentReader from the record's id to its last field, so the order of the
 * calls is the layout itself. In a model, the flags word near the start decides which later blocks
 * are present, and the surfaces and vertices read first are what the drawing polygons are checked
 * against. Both hand their result through ends_with.
 */
#include "contents/content_reader.hpp"
#include "contents/geometry.hpp"
#include "tools/without_throwing.hpp"

#include <fernhollow-tools/dat_models.hpp>

namespace fernhollow {

std::expected<DatGfxObj, DatFileFault> read_gfx_obj(std::uint32_t id, std::span<const std::byte> record)
{
    return without_throwing(id, [&]() -> std::expected<DatGfxObj, DatFileFault> {
        ContentReader in{id, record};
        in.own_id();
        DatGfxObj model{};
        model.id = id;
        model.flags = in.u32("flags");
        const auto surfaces = read_packed(in, "surface count");
        // A surface is one u32, hence 4. The count is checked before it sizes the reserve, and a
        // refused count leaves the list empty.
        if (in.counts(surfaces, 4, "surface", "surfaces")) {
            model.surfaces.reserve(surfaces);
            for (std::uint32_t i = 0; i < surfaces; ++i) model.surfaces.push_back(in.u32("surfaces"));
        }
        model.vertices = read_vertices(in);
        // Only the number of physics polygons is kept, but the polygons and their tree must still
        // be stepped over, because the sort centre comes straight after them.
        if ((model.flags & gfx_obj_physics) != 0) {
            const auto physics = read_packed(in, "physics polygon count");
            skip_polygons(in, physics, "physics polygon");
            model.physics_polygons = physics;
            skip_tree(in, TreeKind::Physics);
        }
        model.sort_centre = read_vector(in, "sort centre", "sort centre");
        if ((model.flags & gfx_obj_drawing) != 0) {
            const auto drawing = read_packed(in, "drawing polygon count");
            // Needs the vertices and surfaces already read: with 3 surfaces, the drawn sides may
            // name three.
            model.drawing = read_polygons(in, drawing, "drawing polygon", model.vertices, model.surfaces.size());
            skip_tree(in, TreeKind::Drawing);
        }
        if ((model.flags & gfx_obj_degrade) != 0) model.degrade_id = in.u32("degrade id");
        return in.ends_with(std::move(model));
    });
}

std::expected<DatDegradeInfo, DatFileFault> read_degrade_info(std::uint32_t id, std::span<const std::byte> record)
{
    return without_throwing(id, [&]() -> std::expected<DatDegradeInfo, DatFileFault> {
        ContentReader in{id, record};
        in.own_id();
        DatDegradeInfo info{id, {}};
        const auto count = in.u32("level count");
        // A level is two u32s and three floats, 20 bytes, so 3 levels take 60.
        if (in.counts(count, 20, "level", "levels")) {
            info.levels.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                const auto model = in.u32("levels");
                const auto mode = in.u32("levels");
                const auto minimum = in.f32("levels");
                const auto ideal = in.f32("levels");
                info.levels.push_back({model, mode, minimum, ideal, in.f32("levels")});
            }
        }
        return in.ends_with(std::move(info));
    });
}

}  // namespace fernhollow
