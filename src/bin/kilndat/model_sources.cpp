/*
 * Turns archive records and surface textures into shared values that many models can use. Records
 * and pictures each go through their own store, which is given a key and a function that makes the
 * value when called. A picture is built by fetching its texture list through the record store,
 * taking the first texture found, decoding it and packing it as a PNG, or passing a JPEG through
 * as it is. Failures come back as a NeedFault naming the record at fault, and finished values are
 * counted in the shared budget.
 */
#include "bin/kilndat/model_sources.hpp"

#include "bin/kilndat/png.hpp"

#include <fernhollow-tools/dat_models.hpp>

#include <algorithm>
#include <new>
#include <string>

namespace kilndat {
namespace {

using fernhollow::DatFileType;

// Records kept for the models to come, beside those in use; and pictures, each a PNG file.
constexpr std::uint64_t most_kept_record_bytes = std::uint64_t{8} << 20U;
constexpr std::uint64_t most_kept_picture_bytes = std::uint64_t{128} << 20U;

// What a value read from a record of this length holds at most: about its length again.
constexpr std::uint64_t value_bytes_a_byte = 2;

// What decoding a texture and writing its PNG file holds beside the record: the pixels, their filtered rows
// and what they deflate to, each about the pixels' size.
constexpr std::uint64_t picture_copies = 3;

template <typename Value>
Made<Value, NeedFault> not_had(NeedFault fault)
{
    // Running out of memory may pass, so that fault alone is marked not to be kept. A fault counts
    // as 0 bytes.
    const bool keep = fault.source.why != SourceFault::Why::NoMemory;
    return {std::unexpected(std::move(fault)), 0, keep};
}

NeedFault palette_need(const PaletteFault& palette)
{
    using Why = PaletteFault::Why;
    // Starts as Unusable with the palette's archive and error; the switch then changes only what
    // differs. An id outside the palette range stays Unusable and gains the text in unfit.
    NeedFault need{
        DatFileType::Palette, palette.palette_id, {SourceFault::Why::Unusable, palette.archive, palette.error}};
    switch (palette.why) {
    case Why::NotAPalette: need.unfit = "is not a palette: a palette's id is 0x04000000 to 0x0400FFFF"; break;
    case Why::Missing: need.source.why = SourceFault::Why::Missing; break;
    case Why::NoMemory: need.source.why = SourceFault::Why::NoMemory; break;
    case Why::Unusable: break;
    }
    return need;
}

// Palette indices below 8 made transparent, their colours kept: what a clipped surface does to a paletted
// texture.
void clip(fernhollow::DatPixels& pixels, const fernhollow::DatTextureInfo& info, std::span<const std::byte> record)
{
    const auto indices = fernhollow::texture_data(info, record);
    const bool wide = info.format == fernhollow::DatTextureFormat::Index16;
    const std::size_t count = std::size_t{pixels.width} * pixels.height;
    for (std::size_t i = 0; i < count; ++i) {
        // Wide indices are stored low byte first: bytes 5, 0 give 5, which is cleared, while 5, 1
        // give 261, which is not.
        const auto index =
            wide ? std::to_integer<unsigned>(indices[2 * i]) | (std::to_integer<unsigned>(indices[(2 * i) + 1]) << 8U)
                 : std::to_integer<unsigned>(indices[i]);
        // Needs four bytes a pixel, alpha last: pixel 2 has its alpha at byte 11.
        if (index < 8) pixels.values[(i * 4) + 3] = 0;
    }
}

bool translucent(const fernhollow::DatPixels& pixels)
{
    // Without a fourth channel there is no alpha to look at, so the picture is opaque.
    if (pixels.channels != 4) return false;
    for (std::size_t i = 3; i < pixels.values.size(); i += 4) {
        if (pixels.values[i] != 255) return true;
    }
    return false;
}

}  // namespace

// The palettes and the budget are held by reference and must outlive this object.
ModelSources::ModelSources(std::vector<SourceArchive> archives, ArchivePalettes& palettes, MemoryBudget& budget)
    : archives_(std::move(archives)), palettes_(palettes), budget_(budget), records_(most_kept_record_bytes),
      pictures_(most_kept_picture_bytes)
{
}

std::expected<std::shared_ptr<const fernhollow::DatRecord>, NeedFault> ModelSources::any_record(DatFileType type,
                                                                                                std::uint32_t id)
{
    return records_.find(Key{type, id}, [&] { return read(type, id); });
}

Made<fernhollow::DatRecord, NeedFault> ModelSources::read(DatFileType type, std::uint32_t id)
{
    auto found = source_record(archives_, type, id);
    if (!found) return not_had<fernhollow::DatRecord>({type, id, found.error()});
    auto read = fernhollow::read_record(type, id, found->contents);
    // The result has two layers: empty where this type is not read at all, otherwise a value or
    // the error met in reading it.
    if (!read)
        return not_had<fernhollow::DatRecord>({type, id, {SourceFault::Why::Unusable}, "is not read by kilndat"});
    if (!*read)
        return not_had<fernhollow::DatRecord>({type, id, SourceFault::of_reading(*found->source, read->error())});
    // Must come before the contents are emptied, or the size would be lost. A record of 1,000
    // bytes counts as 2,000.
    const auto bytes = value_bytes_a_byte * found->contents.size();
    found->contents = {};
    auto held = counted_in(budget_, std::move(**read), bytes);
    if (!held) return not_had<fernhollow::DatRecord>({type, id, {SourceFault::Why::NoMemory}});
    return {std::move(held), bytes};
}

std::expected<std::shared_ptr<const Picture>, NeedFault>
ModelSources::picture(const fernhollow::DatSurface::Picture& surface, bool clipped)
{
    // Clipping changes the pixels, so it is part of the key. The palette id is the surface's own:
    // 0 and the texture's default palette given by id are separate entries.
    return pictures_.find(PictureKey{surface.surface_texture_id, surface.palette_id, clipped},
                          [&] { return make_picture(surface, clipped); });
}

// The first texture of the list that the archives hold: a larger one missing is no fault where a smaller one
// is there.
std::expected<std::pair<std::uint32_t, SourceRecord>, NeedFault>
ModelSources::first_texture_there(const fernhollow::DatSurfaceTexture& list) const
{
    for (const auto id : list.textures) {
        auto record = source_record(archives_, DatFileType::Texture, id);
        // Only a missing texture lets the search go on; one that is there but fails for another
        // reason ends it with that fault.
        if (!record && record.error().why == SourceFault::Why::Missing) continue;
        if (!record) return std::unexpected(NeedFault{DatFileType::Texture, id, record.error()});
        return std::pair{id, std::move(*record)};
    }
    // Reached when all are missing, and names the first listed. The list must not be empty, which
    // make_picture checks before calling.
    return std::unexpected(NeedFault{DatFileType::Texture, list.textures.front(), {SourceFault::Why::Missing}});
}

Made<Picture, NeedFault> ModelSources::make_picture(const fernhollow::DatSurface::Picture& surface, bool clipped)
{
    const auto list = record<fernhollow::DatSurfaceTexture>(DatFileType::SurfaceTexture, surface.surface_texture_id);
    if (!list) return not_had<Picture>(list.error());
    if ((*list)->textures.empty()) {
        return not_had<Picture>({DatFileType::SurfaceTexture,
                                 surface.surface_texture_id,
                                 {SourceFault::Why::Unusable},
                                 "lists no texture"});
    }
    auto texture = first_texture_there(**list);
    if (!texture) return not_had<Picture>(std::move(texture.error()));
    auto& [texture_id, found] = *texture;
    const auto& contents = found.contents;
    const auto info = fernhollow::read_texture_info(texture_id, contents);
    if (!info)
        return not_had<Picture>(
            {DatFileType::Texture, texture_id, SourceFault::of_reading(*found.source, info.error())});
    // A JPEG is copied out undecoded, so it skips the palette, the clipping and the decoding
    // count, and is marked opaque.
    if (info->format == fernhollow::DatTextureFormat::Jpeg) {
        const auto file = fernhollow::texture_data(*info, contents);
        auto picture = counted_in(
            budget_, Picture{std::make_shared<const std::vector<std::byte>>(file.begin(), file.end()), true, false},
            file.size());
        if (!picture) return not_had<Picture>({DatFileType::Texture, texture_id, {SourceFault::Why::NoMemory}});
        return {std::move(picture), file.size()};
    }
    SharedPalette palette;
    if (const auto own = info->palette_id) {
        // A surface's palette matters only where the texture names one itself; 0 falls back to the
        // texture's.
        auto had = palettes_.find(surface.palette_id != 0 ? surface.palette_id : *own);
        if (!had) return not_had<Picture>(palette_need(had.error()));
        palette = std::move(*had);
    }
    const auto unfit = "holds a picture of " + std::to_string(info->width) + " x " + std::to_string(info->height) +
                       " pixels, which cannot be written as a PNG file";
    // Tested before decoding, so a size that PNG cannot hold costs neither the pixels nor the
    // count for them.
    if (!png_can_hold(info->width, info->height, info->channels)) {
        return not_had<Picture>({DatFileType::Texture, texture_id, {SourceFault::Why::Unusable}, unfit});
    }
    // What decoding holds, counted while it does: the models beside this one wait for it.
    const auto decoding = picture_copies * std::uint64_t{info->width} * info->height * info->channels;
    // Taken without asking whether it fits. A 1,024 x 1,024 picture of 4 channels counts as 12
    // MiB.
    budget_.take(decoding);
    // Gives the bytes back on every way out, exceptions included. It is declared before the pixels
    // and the PNG, so they are destroyed first and the count drops only once they are gone.
    struct GivenBack {
        MemoryBudget& budget;
        std::uint64_t bytes;
        ~GivenBack() { budget.give_back(bytes); }
    } given_back{budget_, decoding};
    const auto colours = palette ? std::span<const std::uint32_t>{palette->colours} : std::span<const std::uint32_t>{};
    auto pixels = fernhollow::decode_texture(*info, contents, colours);
    if (!pixels)
        return not_had<Picture>(
            {DatFileType::Texture, texture_id, SourceFault::of_reading(*found.source, pixels.error())});
    // Works from the record's contents, because the decoded pixels hold colours and no longer the
    // indices.
    if (clipped && palette) clip(*pixels, *info, contents);
    // Must follow the clipping, so that pixels it cleared make the picture translucent.
    const bool see_through = translucent(*pixels);
    auto png = png_file(pixels->width, pixels->height, pixels->channels, pixels->values, PngEffort::Default);
    if (!png) {
        if (png.error() == PngFault::NoMemory)
            return not_had<Picture>({DatFileType::Texture, texture_id, {SourceFault::Why::NoMemory}});
        return not_had<Picture>({DatFileType::Texture, texture_id, {SourceFault::Why::Unusable}, unfit});
    }
    // Read before the PNG is moved into the shared file, which would leave nothing to measure.
    const auto bytes = png->size();
    // Allocating the shared file can throw; that becomes a NoMemory fault like the others, so a
    // later request is not tied to it.
    try {
        auto file = std::make_shared<const std::vector<std::byte>>(std::move(*png));
        auto picture = counted_in(budget_, Picture{std::move(file), false, see_through}, bytes);
        if (!picture) return not_had<Picture>({DatFileType::Texture, texture_id, {SourceFault::Why::NoMemory}});
        return {std::move(picture), bytes};
    } catch (const std::bad_alloc&) {
        return not_had<Picture>({DatFileType::Texture, texture_id, {SourceFault::Why::NoMemory}});
    }
}

}  // namespace kilndat
