/*
 * Turns a file's raw contents into the bytes to write and the extension to write them under,
 * choosing the way by the file's type. Textures and sounds are converted, or unwrapped when they
 * already hold a JPEG or MP3; other types with a reader are only checked by it, and the rest pass
 * through. Faults of reading, palettes and PNG writing come back through one variant, so the
 * caller can tell them apart.
 */
#include "bin/kilndat/decoded_file.hpp"

#include "bin/kilndat/png.hpp"

#include <fernhollow-tools/dat_contents.hpp>

#include <utility>

namespace kilndat {
namespace {

using fernhollow::DatFileType;

std::expected<DecodedFile, DecodeFault> picture(std::uint32_t id, const std::vector<std::byte>& contents,
                                                PaletteShelf& palettes)
{
    // The info is read ahead of the texture itself to learn whether a palette is needed, and
    // which.
    const auto info = fernhollow::read_texture_info(id, contents);
    if (!info) return std::unexpected(info.error());
    // The palette is found first, so that a missing one is told as missing, not as the texture's fault.
    std::optional<fernhollow::DatPalette> palette;
    if (const auto palette_id = info->palette_id) {
        auto found = palettes.find(*palette_id);
        if (!found) return std::unexpected(std::move(found.error()));
        palette = std::move(*found);
    }
    // The texture reader gets its palette through this function, which answers from the one
    // already found, so the shelf is asked at most once a texture. If the info named no palette, a
    // request for one ends as NotFound with that id.
    const auto found = [&](std::uint32_t palette_id) -> std::expected<fernhollow::DatPalette, fernhollow::DatError> {
        if (!palette) return std::unexpected(fernhollow::DatError::NotFound{palette_id});
        return *palette;
    };
    auto texture = fernhollow::read_texture(id, contents, found);
    if (!texture) return std::unexpected(std::move(texture.error()));
    // A JPEG must leave here, since std::get below throws if the picture is not pixels.
    if (auto* jpeg = std::get_if<std::vector<std::byte>>(&texture->picture))
        return DecodedFile{"jpg", std::move(*jpeg)};
    const auto& pixels = std::get<fernhollow::DatPixels>(texture->picture);
    auto png = png_file(pixels.width, pixels.height, pixels.channels, pixels.values, PngEffort::Default);
    if (!png) return std::unexpected(NoPngFile{pixels.width, pixels.height});
    return DecodedFile{"png", std::move(*png)};
}

std::expected<DecodedFile, DecodeFault> sound(std::uint32_t id, const std::vector<std::byte>& contents)
{
    auto read = fernhollow::read_sound(id, contents);
    if (!read) return std::unexpected(std::move(read.error()));
    // The record's file is moved out as the reader gives it; only the extension depends on mp3().
    return DecodedFile{read->mp3() ? "mp3" : "wav", std::move(read->file)};
}

// A record of a kind the library reads, checked and written as it is.
template <typename Read>
std::expected<DecodedFile, DecodeFault> checked(Read read, std::uint32_t id, std::vector<std::byte> contents)
{
    // The value read is dropped, as only the success of reading matters. The reader runs before
    // the contents are moved into the result, so the bytes written are the ones it checked.
    if (auto value = read(id, contents); !value) return std::unexpected(std::move(value.error()));
    return DecodedFile{"bin", std::move(contents)};
}

}  // namespace

std::expected<DecodedFile, DecodeFault> decode_file(DatFileType type, std::uint32_t id, std::vector<std::byte> contents,
                                                    PaletteShelf& palettes)
{
    // Pictures and sounds only look at the contents, since their readers produce the bytes to
    // write; the other cases move the contents on to avoid a copy.
    switch (type) {
    case DatFileType::Texture: return picture(id, contents, palettes);
    case DatFileType::Wave: return sound(id, contents);
    case DatFileType::Palette: return checked(fernhollow::read_palette, id, std::move(contents));
    case DatFileType::SurfaceTexture: return checked(fernhollow::read_surface_texture, id, std::move(contents));
    case DatFileType::Surface: return checked(fernhollow::read_surface, id, std::move(contents));
    case DatFileType::Landblock: return checked(fernhollow::read_landblock, id, std::move(contents));
    case DatFileType::LandblockInfo: return checked(fernhollow::read_landblock_info, id, std::move(contents));
    case DatFileType::EnvCell: return checked(fernhollow::read_env_cell_header, id, std::move(contents));
    // Types without a case above are not checked, so damage inside such a record is not noticed
    // here.
    default: return DecodedFile{"bin", std::move(contents)};
    }
}

}  // namespace kilndat
