#include "bin/kilndat/decoding.hpp"

#include "bin/kilndat/models.hpp"

#include <fernhollow-tools/dat_contents.hpp>

#include <algorithm>
#include <utility>

namespace kilndat {
namespace {

using fernhollow::DatFileType;

// Of a texture's pixel data, the most its pixels take: a DXT1 block of 8 bytes is 16 pixels of 4.
constexpr std::uint64_t most_pixels_a_byte = 8;
// A model's triangles take more than its record: each polygon's vertex, two bytes of it, may be a glTF vertex
// of 32 bytes and the indices of two triangles, on each of two sides, with what finds them again; then the
// file that holds them.
constexpr std::uint64_t most_model_bytes_a_byte = 128;
// Beside the pixels, the PNG writer holds their filtered rows and what they deflate to (each about the
// pixels' size), then the file.
constexpr std::uint64_t png_writer_copies = 3;

std::expected<DecodedFile, DecodeFault> picture(const fernhollow::DatTextureInfo& info, std::vector<std::byte> contents,
                                                ArchivePalettes& palettes)
{
    if (info.format == fernhollow::DatTextureFormat::Jpeg) {
        // The JPEG file is the record's own bytes: moved to the front where it lies, nothing copied.
        const auto offset = static_cast<std::ptrdiff_t>(info.data_offset);
        contents.erase(contents.begin(), contents.begin() + offset);
        contents.resize(info.data_length);
        return DecodedFile{"jpg", std::move(contents)};
    }
    // The palette first, so that a missing one is told as missing, not as the texture's fault; and the
    // picture's size before anything is decoded.
    SharedPalette palette;
    if (const auto palette_id = info.palette_id) {
        auto found = palettes.find(*palette_id);
        if (!found) return std::unexpected(std::move(found.error()));
        palette = std::move(*found);
    }
    if (!png_can_hold(info.width, info.height, info.channels)) {
        return std::unexpected(NoPngFile{info.width, info.height, PngFault::TooLarge});
    }
    const auto colours = palette ? std::span<const std::uint32_t>{palette->colours} : std::span<const std::uint32_t>{};
    auto pixels = fernhollow::decode_texture(info, contents, colours);
    if (!pixels) return std::unexpected(std::move(pixels.error()));
    contents = {};
    auto png = png_file(pixels->width, pixels->height, pixels->channels, pixels->values, PngEffort::Default);
    if (!png) return std::unexpected(NoPngFile{info.width, info.height, png.error()});
    return DecodedFile{"png", std::move(*png)};
}

}  // namespace

std::expected<DecodedFile, DecodeFault> decode_file(DatFileType type, std::uint32_t id, std::vector<std::byte> contents,
                                                    Decoders& decoders)
{
    auto record = fernhollow::read_record(type, id, contents);
    if (!record) return DecodedFile{"bin", std::move(contents)};  // a layout not read: its bytes
    if (!*record) return std::unexpected(std::move(record->error()));
    auto& read = **record;
    if (const auto* texture = std::get_if<fernhollow::DatTextureInfo>(&read)) {
        return picture(*texture, std::move(contents), decoders.palettes);
    }
    if (is_model(read)) {
        contents = {};
        auto model = model_file(id, read, decoders.models);
        if (!model) return DecodedFile{"bin", {}};  // no model after all: is_model() and model_file() agree
        auto& made = *model;
        if (!made) {
            return std::unexpected(
                std::visit([](auto fault) { return DecodeFault{std::move(fault)}; }, std::move(made.error())));
        }
        return DecodedFile{"glb", std::move(made->glb), std::move(made->needs)};
    }
    if (auto* sound = std::get_if<fernhollow::DatSound>(&read)) {
        return DecodedFile{sound->mp3() ? "mp3" : "wav", std::move(sound->file)};
    }
    return DecodedFile{"bin", std::move(contents)};  // read whole, and written as it is
}

std::uint64_t most_decoding_memory(DatFileType type, std::uint64_t contents)
{
    switch (type) {
    case DatFileType::Texture: return contents + (most_pixels_a_byte * contents * png_writer_copies);
    case DatFileType::Wave: return 2 * contents;  // the record, and its WAV file
    case DatFileType::GfxObj:
    case DatFileType::Setup:
    case DatFileType::Environment:
    case DatFileType::EnvCell: return contents * most_model_bytes_a_byte;
    default: return fernhollow::reads_type(type) ? 2 * contents : contents;  // the record, and its value
    }
}

}  // namespace kilndat
