// kilndat show: what each selected file is, read as what it holds: a texture's size, format and palette, a
// sound's format and length, a palette's colours, a surface's parts, a landblock's heights, a landblock
// info's cells.
#include "bin/kilndat/archives.hpp"
#include "bin/kilndat/help_texts.hpp"
#include "bin/kilndat/output.hpp"
#include "bin/kilndat/subcommands.hpp"
#include "cli/messages.hpp"
#include "tools/counted.hpp"
#include "tools/escape.hpp"
#include "tools/hex.hpp"

#include <fernhollow-tools/dat_contents.hpp>
#include <fernhollow-tools/dat_types.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <variant>
#include <vector>

namespace kilndat {
namespace {

using fernhollow::DatError;
using fernhollow::DatFileType;

// What a file is: said in words, and as the members of its JSON object.
struct Description {
    std::string words;
    std::string json;  // `"name":value` pairs, each after a comma
};

std::string json_member(std::string_view name, const std::string& value)
{
    return "," + json_string(name) + ":" + value;
}

std::string json_id(std::uint32_t id)
{
    return json_string(fernhollow::hex_id(id));
}

// A number with `decimals` digits after the point; JSON's null for one that is not finite (a record's float
// may hold any bits), which JSON has no number for.
std::string number(double value, int decimals)
{
    if (!std::isfinite(value)) return "null";
    std::array<char, 64> text{};
    const int length = std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    return {text.data(), static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(text.size()) - 1))};
}

std::expected<Description, DatError> texture(std::uint32_t id, std::span<const std::byte> contents)
{
    const auto info = fernhollow::read_texture_info(id, contents);
    if (!info) return std::unexpected(info.error());
    const auto format = std::string{fernhollow::format_name(info->format)};
    Description said{
        std::to_string(info->width) + " x " + std::to_string(info->height) + ", " + format,
        json_member("width", std::to_string(info->width)) + json_member("height", std::to_string(info->height)) +
            json_member("format", json_string(format)) + json_member("category", std::to_string(info->category))};
    if (const auto palette_id = info->palette_id) {
        said.words += ", palette " + fernhollow::hex_id(*palette_id);
        said.json += json_member("palette", json_id(*palette_id));
    }
    return said;
}

std::expected<Description, DatError> palette(std::uint32_t id, std::span<const std::byte> contents)
{
    const auto read = fernhollow::read_palette(id, contents);
    if (!read) return std::unexpected(read.error());
    return Description{fernhollow::counted(read->colours.size(), "colour", "colours"),
                       json_member("colours", std::to_string(read->colours.size()))};
}

std::expected<Description, DatError> surface_texture(std::uint32_t id, std::span<const std::byte> contents)
{
    const auto read = fernhollow::read_surface_texture(id, contents);
    if (!read) return std::unexpected(read.error());
    std::string words = fernhollow::counted(read->textures.size(), "texture", "textures");
    std::string json = "[";
    for (std::size_t i = 0; i < read->textures.size(); ++i) {
        words += (i == 0 ? ": " : ", ") + fernhollow::hex_id(read->textures[i]);
        json += (i == 0 ? "" : ",") + json_id(read->textures[i]);
    }
    return Description{words, json_member("kind", std::to_string(read->kind)) + json_member("textures", json + "]")};
}

std::expected<Description, DatError> surface(std::uint32_t id, std::span<const std::byte> contents)
{
    const auto read = fernhollow::read_surface(id, contents);
    if (!read) return std::unexpected(read.error());
    const auto flags = fernhollow::hex(read->flags);
    auto json = json_member("flags", json_string(flags));
    std::string words;
    if (const auto picture = read->picture) {
        const bool clipped = (read->flags & fernhollow::surface_clipped_picture) != 0;
        words = std::string{clipped ? "a picture whose palette indices below 8 are transparent" : "a picture"} +
                " (flags " + flags + "): surface texture " + fernhollow::hex_id(picture->surface_texture_id) +
                ", palette " + fernhollow::hex_id(picture->palette_id);
        json += json_member("surface_texture", json_id(picture->surface_texture_id)) +
                json_member("palette", json_id(picture->palette_id));
    } else {
        words = "a plain colour (flags " + flags + "): " + fernhollow::hex(read->colour);
        json += json_member("colour", json_string(fernhollow::hex(read->colour)));
    }
    json += json_member("translucency", number(read->translucency, 6)) +
            json_member("luminosity", number(read->luminosity, 6)) + json_member("diffuse", number(read->diffuse, 6));
    return Description{words, json};
}

std::string sound_format_name(std::uint16_t tag)
{
    switch (tag) {
    case fernhollow::sound_tag_pcm: return "PCM";
    case 0x2: return "MS ADPCM";
    case 0x11: return "IMA ADPCM";
    case fernhollow::sound_tag_mp3: return "MP3";
    default: return "format " + fernhollow::hex(tag);
    }
}

std::expected<Description, DatError> sound(std::uint32_t id, std::span<const std::byte> contents)
{
    const auto read = fernhollow::read_sound(id, contents);
    if (!read) return std::unexpected(read.error());
    const auto& f = read->format;
    std::string words = sound_format_name(f.tag) + ", " + fernhollow::counted(f.channels, "channel", "channels") +
                        ", " + std::to_string(f.samples_per_second) + " Hz";
    if (f.bits_per_sample != 0) words += ", " + std::to_string(f.bits_per_sample) + " bits";
    const auto seconds = read->seconds;
    if (seconds) words += ", " + number(*seconds, 2) + " s";
    return Description{words, json_member("format", json_string(sound_format_name(f.tag))) +
                                  json_member("channels", std::to_string(f.channels)) +
                                  json_member("rate", std::to_string(f.samples_per_second)) +
                                  json_member("bits", std::to_string(f.bits_per_sample)) +
                                  json_member("seconds", seconds ? number(*seconds, 3) : "null")};
}

std::expected<Description, DatError> landblock(std::uint32_t id, std::span<const std::byte> contents)
{
    const auto read = fernhollow::read_landblock(id, contents);
    if (!read) return std::unexpected(read.error());
    const auto& held = *read;
    if (!held) return Description{"empty: no land", json_member("empty", "true")};
    const auto& land = *held;
    const auto [low, high] = std::ranges::minmax(land.heights);
    return Description{"heights " + std::to_string(low) + " to " + std::to_string(high) + ", " +
                           (land.has_objects ? "objects stand on it" : "no objects on it"),
                       json_member("empty", "false") + json_member("lowest", std::to_string(low)) +
                           json_member("highest", std::to_string(high)) +
                           json_member("objects", land.has_objects ? "true" : "false")};
}

std::expected<Description, DatError> landblock_info(std::uint32_t id, std::span<const std::byte> contents)
{
    const auto read = fernhollow::read_landblock_info(id, contents);
    if (!read) return std::unexpected(read.error());
    auto words = fernhollow::counted(read->cell_count, "cell", "cells");
    if (read->cell_count > 0) {
        words += ": " + fernhollow::hex_id(read->first_cell()) +
                 (read->cell_count > 1 ? "-" + fernhollow::hex_id(read->first_cell() + read->cell_count - 1) : "");
    }
    return Description{words, json_member("cells", std::to_string(read->cell_count))};
}

std::expected<Description, DatError> env_cell(std::uint32_t id, std::span<const std::byte> contents)
{
    const auto read = fernhollow::read_env_cell_header(id, contents);
    if (!read) return std::unexpected(read.error());
    return Description{fernhollow::counted(read->surface_count, "surface", "surfaces") + ", " +
                           fernhollow::counted(read->portal_count, "portal", "portals") + ", " +
                           fernhollow::counted(read->visible_cell_count, "visible cell", "visible cells"),
                       json_member("surfaces", std::to_string(read->surface_count)) +
                           json_member("portals", std::to_string(read->portal_count)) +
                           json_member("visible_cells", std::to_string(read->visible_cell_count))};
}

std::expected<Description, DatError> described(DatFileType type, std::uint32_t id, std::span<const std::byte> contents)
{
    switch (type) {
    case DatFileType::Texture: return texture(id, contents);
    case DatFileType::Palette: return palette(id, contents);
    case DatFileType::SurfaceTexture: return surface_texture(id, contents);
    case DatFileType::Surface: return surface(id, contents);
    case DatFileType::Wave: return sound(id, contents);
    case DatFileType::Landblock: return landblock(id, contents);
    case DatFileType::LandblockInfo: return landblock_info(id, contents);
    case DatFileType::EnvCell: return env_cell(id, contents);
    default:  // a kind of record whose layout is not read: its size
        return Description{fernhollow::counted(contents.size(), "byte", "bytes"),
                           json_member("bytes", std::to_string(contents.size()))};
    }
}

}  // namespace

int run_show(const CommandLine& args)
{
    const auto opened = open_selected(args.archive, args.selection);
    if (!opened) return opened.error();
    const auto& archive = opened->archive;
    const auto kind = fernhollow::kind_of(archive.header());
    Output out;
    bool damaged = false;
    bool ended = false;  // the archive cut short, or memory refused: nothing more is shown or told
    bool any = false;
    const auto tell = [&](const fernhollow::cli::StyledText& said, const DatError& error) {
        out.flush();  // what was shown before the fault, before it is told
        tell_error(said);
        damaged = true;
        ended = std::holds_alternative<DatError::Io>(error.value);
    };
    const auto walk = archive.for_each_entry(
        [&](const fernhollow::DatEntry& entry) {
            if (ended || !opened->selection.selects(kind, entry.id)) return;
            any = true;
            const auto type = fernhollow::type_of(kind, entry.id);
            const auto contents = archive.read(entry);
            if (!contents) {
                tell(sentence_about_file(args.archive, entry.id, "shown", contents.error()), contents.error());
                return;
            }
            const auto what = described(type, entry.id, *contents);
            if (!what) {
                tell(sentence_about_file(args.archive, entry.id, "shown", what.error()), what.error());
                return;
            }
            const auto type_name = fernhollow::type_name(type);
            if (args.json) {
                out << R"({"archive":)" + json_string(args.archive) + R"(,"id":)" + json_id(entry.id) + R"(,"type":)" +
                           json_string(type_name) + what->json + "}\n";
            } else {
                out << fernhollow::hex_id(entry.id) + "  " +
                           padded(std::string{type_name}, type_column_width(), false) + "  " + what->words + "\n";
            }
        },
        [&](const fernhollow::DatDirectoryFault& fault) {
            if (ended || (fault.file_id && !opened->selection.selects(kind, *fault.file_id))) return;
            tell(sentence_about_archive(args.archive, fault.error), fault.error);
        });
    if (!walk && !ended) tell(sentence_about_archive(args.archive, walk.error()), walk.error());
    const bool written = out.finish();
    if (damaged) return code(ExitStatus::Failed);
    if (!any) {
        tell_error(holds_nothing_selected(args.archive, opened->selection, kind));
        return code(ExitStatus::Failed);
    }
    return code(written ? ExitStatus::Done : ExitStatus::Failed);
}

}  // namespace kilndat
