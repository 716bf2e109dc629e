/*
 * Reads two small records field by field through a ContentReader: a counted list of texture ids,
 * and a surface that has either a picture or a plain colour, then three floats. The order of the
 * reads is the record's layout, and both functions hand their result to ends_with() last.
 */
#include "contents/content_reader.hpp"
#include "tools/counted.hpp"
#include "tools/without_throwing.hpp"

#include <fernhollow-tools/dat_contents.hpp>

#include <string>

namespace fernhollow {

std::expected<DatSurfaceTexture, DatFileFault> read_surface_texture(std::uint32_t id, std::span<const std::byte> record)
{
    return without_throwing(id, [&]() -> std::expected<DatSurfaceTexture, DatFileFault> {
        ContentReader in{id, record};
        in.own_id();
        DatSurfaceTexture surface{id, in.u32("category"), in.u8("kind"), {}};
        const auto count = in.u32("texture count");
        // An id takes four bytes, so with 10 bytes left a count of 2 passes and 3 is refused. This
        // must come before the reserve below, which would otherwise allocate whatever the record
        // claims.
        if (in.intact() && count > in.remaining() / 4) {
            in.damaged_it("counts " + counted(count, "texture", "textures") + ", more than the " +
                          counted_bytes(in.remaining()) + " left hold");
        }
        if (!in.intact()) return in.fault();
        surface.textures.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) surface.textures.push_back(in.u32("texture ids"));
        return in.ends_with(std::move(surface));
    });
}

std::expected<DatSurface, DatFileFault> read_surface(std::uint32_t id, std::span<const std::byte> record)
{
    return without_throwing(id, [&]() -> std::expected<DatSurface, DatFileFault> {
        ContentReader in{id, record};
        DatSurface surface{in.u32("flags"), std::nullopt};
        // Either flag means two ids follow, and neither means one colour does.
        if ((surface.flags & (surface_picture | surface_clipped_picture)) != 0) {
            const auto surface_texture = in.u32("surface texture id");
            surface.picture = DatSurface::Picture{surface_texture, in.u32("palette id")};
        } else {
            surface.colour = in.u32("colour");
        }
        surface.translucency = in.f32("translucency");
        surface.luminosity = in.f32("luminosity");
        surface.diffuse = in.f32("diffuse");
        return in.ends_with(surface);
    });
}

}  // namespace fernhollow
