// The readers of what the files hold, over any bytes: the first byte picks the kind of record, the rest is
// the record, read as the file whose id its first four bytes give (and, for every other input, as a file
// of another id). Each reader gives a value or says the record is damaged, and what it gives holds what its
// bytes said.
#include "check.hpp"

#include <fernhollow-tools/dat_contents.hpp>
#include <fernhollow-tools/dat_models.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <variant>

namespace {

using namespace fernhollow;

// The file's own damage, said of it: its error is Corruption with the damage's text.
bool damaged(const DatFileFault& fault, std::uint32_t id)
{
    return fault.file_id == id && fault.damage && fault.damage->file_id == id &&
           fault.error == DatError{DatError::Corruption{fault.damage->text()}};
}

// The colours of a palette of 200, so that some indices are past it.
const std::vector<std::uint32_t> any_palette(200, 0x80402010);

void texture(std::uint32_t id, std::span<const std::byte> record)
{
    const auto info = read_texture_info(id, record);
    const auto texture = read_texture(id, record, any_palette);
    if (!info) {
        fuzz_check(damaged(info.error(), id) && !texture && texture.error() == info.error());
        return;
    }
    fuzz_check(info->channels == decoded_channels(info->format));
    if (!texture) {
        // Only an index past the palette can fail a texture whose header reads.
        fuzz_check(info->palette_id.has_value() && damaged(texture.error(), id));
        return;
    }
    if (info->format != DatTextureFormat::Jpeg) {
        const auto again = decode_texture(*info, record, any_palette);
        fuzz_check(again && *again == std::get<DatPixels>(texture->picture));
    }
    fuzz_check(texture->info == *info);
    if (const auto* pixels = std::get_if<DatPixels>(&texture->picture)) {
        fuzz_check(pixels->width == info->width && pixels->height == info->height && pixels->width > 0 &&
                   pixels->height > 0);
        fuzz_check(pixels->values.size() == std::size_t{pixels->width} * pixels->height * pixels->channels);
    } else {
        fuzz_check(info->format == DatTextureFormat::Jpeg);
        const auto& jpeg = std::get<std::vector<std::byte>>(texture->picture);
        fuzz_check(jpeg.size() + 24 == record.size() && jpeg[0] == std::byte{0xFF});
    }
}

void sound(std::uint32_t id, std::span<const std::byte> record)
{
    const auto sound = read_sound(id, record);
    if (!sound) {
        fuzz_check(damaged(sound.error(), id));
        return;
    }
    fuzz_check(sound->seconds.value_or(0) >= 0);
    if (sound->mp3()) {
        fuzz_check(sound->file.size() < record.size());
        return;
    }
    std::uint32_t riff_length = 0;
    std::memcpy(&riff_length, sound->file.data() + 4, 4);
    fuzz_check(std::memcmp(sound->file.data(), "RIFF", 4) == 0 && riff_length + 8 == sound->file.size());
}

// Polygons that name only vertices there are, and UV indices only where the lists keep their places.
bool polygons_hold(const DatPolygons& list, std::size_t vertices)
{
    if (list.positive_uvs.size() != list.vertex_ids.size() || list.negative_uvs.size() != list.vertex_ids.size())
        return false;
    for (const auto& polygon : list.polygons) {
        if (std::size_t{polygon.first} + polygon.vertex_count > list.vertex_ids.size()) return false;
        for (std::size_t i = 0; i < polygon.vertex_count; ++i) {
            const auto vertex = list.vertex_ids[polygon.first + i];
            if (vertex < 0 || static_cast<std::size_t>(vertex) >= vertices) return false;
        }
    }
    return true;
}

bool vertices_hold(const DatVertices& vertices)
{
    for (const auto& vertex : vertices.vertices) {
        if (std::size_t{vertex.first_uv} + vertex.uv_count > vertices.uvs.size()) return false;
    }
    return true;
}

void gfx_obj(std::uint32_t id, std::span<const std::byte> record)
{
    const auto model = read_gfx_obj(id, record);
    if (!model) {
        fuzz_check(damaged(model.error(), id));
        return;
    }
    fuzz_check(vertices_hold(model->vertices) && polygons_hold(model->drawing, model->vertices.vertices.size()));
    for (const auto& polygon : model->drawing.polygons) {
        fuzz_check(polygon.positive_surface >= 0 &&
                   static_cast<std::size_t>(polygon.positive_surface) < model->surfaces.size());
    }
}

void setup(std::uint32_t id, std::span<const std::byte> record)
{
    const auto read = read_setup(id, record);
    if (!read) {
        fuzz_check(damaged(read.error(), id));
        return;
    }
    for (const auto& placement : read->placements) fuzz_check(placement.frames.size() == read->parts.size());
    fuzz_check(read->scales.empty() || read->scales.size() == read->parts.size());
}

void environment(std::uint32_t id, std::span<const std::byte> record)
{
    const auto read = read_environment(id, record);
    if (!read) {
        fuzz_check(damaged(read.error(), id));
        return;
    }
    for (const auto& structure : read->structures) {
        fuzz_check(vertices_hold(structure.vertices) &&
                   polygons_hold(structure.polygons, structure.vertices.vertices.size()));
    }
}

template <typename Read>
void any(Read read, std::uint32_t id, std::span<const std::byte> record)
{
    const auto value = read(id, record);
    fuzz_check(value || damaged(value.error(), id));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const auto record = std::as_bytes(std::span{data + 1, size - 1});
    std::uint32_t own = 0;
    if (record.size() >= 4) std::memcpy(&own, record.data(), 4);
    for (const auto id : {own, own ^ 1U}) {
        switch (data[0] % 12) {
        case 0: texture(id, record); break;
        case 1: any(read_palette, id, record); break;
        case 2: any(read_surface_texture, id, record); break;
        case 3: any(read_surface, id, record); break;
        case 4: sound(id, record); break;
        case 5: any(read_landblock, id, record); break;
        case 6: any(read_landblock_info, id, record); break;
        case 7: any(read_env_cell_header, id, record); break;
        case 8: gfx_obj(id, record); break;
        case 9: setup(id, record); break;
        case 10: environment(id, record); break;
        default:
            any(read_env_cell, id, record);
            any(read_degrade_info, id, record);
            break;
        }
    }
    return 0;
}
