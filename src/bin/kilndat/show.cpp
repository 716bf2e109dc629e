// kilndat show: what each selected file is, read as what it holds: a texture's size, format and palette, a
// sound's format and length, a palette's colours, a surface's parts, a landblock's heights, a landblock
// info's cells.
#include "bin/kilndat/archives.hpp"
#include "bin/kilndat/each_file.hpp"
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
#include <utility>
#include <variant>
#include <vector>

namespace kilndat {
namespace {

// What a file is: said in words, and as the members of its JSON object.
struct Description {
    // What follows the id and the type name on a line of plain output; line_of adds the line's
    // end.
    std::string words;
    std::string json;  // `"name":value` pairs, each after a comma
};

// The leading comma lets members be joined with + in any number, since line_of has already written
// the archive, id and type before them. The value is pasted in as it stands, so it must be JSON
// already: a text goes through json_string first, a number or a finished array does not.
std::string json_member(std::string_view name, const std::string& value)
{
    return "," + json_string(name) + ":" + value;
}

// A string, not a number: JSON has no hexadecimal numbers, and ids are read and typed in
// hexadecimal everywhere else.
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
    // snprintf gives the length the whole text would have, which may be more than was written, or
    // a negative number on failure. The clamp turns these into 63 and 0, so the string never reads
    // past the array. The largest finite float with 6 decimals still fits: a sign, 39 digits, a
    // point and 6 decimals are 47 characters.
    const int length = std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    return {text.data(), static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(text.size()) - 1))};
}

// The category is told in JSON only. A texture without a palette id has no "palette" member at
// all, not a null one, so a reader of the JSON must test for its presence.
Description texture(const fernhollow::DatTextureInfo& info)
{
    const auto format = std::string{fernhollow::format_name(info.format)};
    Description said{
        std::to_string(info.width) + " x " + std::to_string(info.height) + ", " + format,
        json_member("width", std::to_string(info.width)) + json_member("height", std::to_string(info.height)) +
            json_member("format", json_string(format)) + json_member("category", std::to_string(info.category))};
    if (const auto palette_id = info.palette_id) {
        said.words += ", palette " + fernhollow::hex_id(*palette_id);
        said.json += json_member("palette", json_id(*palette_id));
    }
    return said;
}

// The colours are counted, not listed.
Description palette(const fernhollow::DatPalette& read)
{
    return Description{fernhollow::counted(read.colours.size(), "colour", "colours"),
                       json_member("colours", std::to_string(read.colours.size()))};
}

// Names each texture in the order the record holds them; the kind is told in JSON only. The
// separator is chosen inside the loop, so an empty list leaves the bare count in words, with no
// colon after it, and [] in JSON.
Description surface_texture(const fernhollow::DatSurfaceTexture& read)
{
    std::string words = fernhollow::counted(read.textures.size(), "texture", "textures");
    std::string json = "[";
    for (std::size_t i = 0; i < read.textures.size(); ++i) {
        words += (i == 0 ? ": " : ", ") + fernhollow::hex_id(read.textures[i]);
        json += (i == 0 ? "" : ",") + json_id(read.textures[i]);
    }
    return Description{words, json_member("kind", std::to_string(read.kind)) + json_member("textures", json + "]")};
}

// Whether the record holds a picture decides what is said: with one, the surface texture and
// palette; without, the colour. The JSON has the members of one or the other, never both, and that
// is how its reader tells the two apart.
Description surface(const fernhollow::DatSurface& read)
{
    const auto flags = fernhollow::hex(read.flags);
    auto json = json_member("flags", json_string(flags));
    std::string words;
    if (const auto picture = read.picture) {
        // The flag changes only the wording, and is looked at only where there is a picture: a
        // plain colour has no palette indices to speak of.
        const bool clipped = (read.flags & fernhollow::surface_clipped_picture) != 0;
        words = std::string{clipped ? "a picture whose palette indices below 8 are transparent" : "a picture"} +
                " (flags " + flags + "): surface texture " + fernhollow::hex_id(picture->surface_texture_id) +
                ", palette " + fernhollow::hex_id(picture->palette_id);
        json += json_member("surface_texture", json_id(picture->surface_texture_id)) +
                json_member("palette", json_id(picture->palette_id));
    } else {
        words = "a plain colour (flags " + flags + "): " + fernhollow::hex(read.colour);
        json += json_member("colour", json_string(fernhollow::hex(read.colour)));
    }
    // Told in JSON only. These go through number and not std::to_string because a float that is
    // not finite has to become null for the line to stay valid JSON.
    json += json_member("translucency", number(read.translucency, 6)) +
            json_member("luminosity", number(read.luminosity, 6)) + json_member("diffuse", number(read.diffuse, 6));
    return Description{words, json};
}

// A tag without a name here is no fault: it is shown in hexadecimal, so the file is still
// described.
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

// What is not known is left out of the words but stays in the JSON, whose members are the same for
// every sound: a sample size of 0 bits is written as 0, a missing length as null. The length has 2
// decimals in words and 3 in JSON.
Description sound(const fernhollow::DatSound& read)
{
    const auto& f = read.format;
    std::string words = sound_format_name(f.tag) + ", " + fernhollow::counted(f.channels, "channel", "channels") +
                        ", " + std::to_string(f.samples_per_second) + " Hz";
    if (f.bits_per_sample != 0) words += ", " + std::to_string(f.bits_per_sample) + " bits";
    const auto seconds = read.seconds;
    if (seconds) words += ", " + number(*seconds, 2) + " s";
    return Description{words, json_member("format", json_string(sound_format_name(f.tag))) +
                                  json_member("channels", std::to_string(f.channels)) +
                                  json_member("rate", std::to_string(f.samples_per_second)) +
                                  json_member("bits", std::to_string(f.bits_per_sample)) +
                                  json_member("seconds", seconds ? number(*seconds, 3) : "null")};
}

// A record read without fault may still hold no land. The JSON then has "empty" alone, so "empty"
// must be looked at before "lowest", "highest" or "objects".
Description landblock(const std::optional<fernhollow::DatLandblock>& held)
{
    if (!held) return Description{"empty: no land", json_member("empty", "true")};
    const auto& land = *held;
    // Needs at least one height: std::ranges::minmax is undefined on an empty range.
    const auto [low, high] = std::ranges::minmax(land.heights);
    return Description{"heights " + std::to_string(low) + " to " + std::to_string(high) + ", " +
                           (land.has_objects ? "objects stand on it" : "no objects on it"),
                       json_member("empty", "false") + json_member("lowest", std::to_string(low)) +
                           json_member("highest", std::to_string(high)) +
                           json_member("objects", land.has_objects ? "true" : "false")};
}

// The ids of the cells are worked out from the first and the count, not read one by one. Three
// cells from 0x01230100 are said as 0x01230100-0x01230102, the last being first + 3 - 1. The JSON
// has the count only.
Description landblock_info(const fernhollow::DatLandblockInfo& read)
{
    auto words = fernhollow::counted(read.cell_count, "cell", "cells");
    // Without this, a count of 0 would name a first cell that does not exist, and the last id
    // would come out below it.
    if (read.cell_count > 0) {
        words += ": " + fernhollow::hex_id(read.first_cell()) +
                 (read.cell_count > 1 ? "-" + fernhollow::hex_id(read.first_cell() + read.cell_count - 1) : "");
    }
    return Description{words, json_member("cells", std::to_string(read.cell_count))};
}

// The lists are only counted, in words and in JSON alike; the environment is the one id named.
Description env_cell(const fernhollow::DatEnvCell& read)
{
    return Description{"environment " + fernhollow::hex_id(read.environment) + " structure " +
                           std::to_string(read.structure) + ": " +
                           fernhollow::counted(read.surfaces.size(), "surface", "surfaces") + ", " +
                           fernhollow::counted(read.portals.size(), "portal", "portals") + ", " +
                           fernhollow::counted(read.visible_cells.size(), "visible cell", "visible cells") + ", " +
                           fernhollow::counted(read.static_objects.size(), "static object", "static objects"),
                       json_member("environment", json_id(read.environment)) +
                           json_member("structure", std::to_string(read.structure)) +
                           json_member("surfaces", std::to_string(read.surfaces.size())) +
                           json_member("portals", std::to_string(read.portals.size())) +
                           json_member("visible_cells", std::to_string(read.visible_cells.size())) +
                           json_member("static_objects", std::to_string(read.static_objects.size()))};
}

// "0x01000001, 0x01000002" and its JSON array.
std::pair<std::string, std::string> ids_listed(const std::vector<std::uint32_t>& ids)
{
    // An empty list gives empty words and [], so a caller that puts a colon before the words has
    // to check for that itself, as degrade_info does.
    std::string words;
    std::string json = "[";
    for (std::size_t i = 0; i < ids.size(); ++i) {
        words += (i == 0 ? "" : ", ") + fernhollow::hex_id(ids[i]);
        json += (i == 0 ? "" : ",") + json_id(ids[i]);
    }
    return {words, json + "]"};
}

// The triangles a list of polygons draws: a fan of n - 2 for each side drawn.
std::size_t triangles_of(const fernhollow::DatPolygons& polygons)
{
    std::size_t triangles = 0;
    for (const auto& polygon : polygons.polygons) {
        // Must come before the subtraction below, which is unsigned: a polygon of one vertex would
        // wrap round to a huge count instead of adding nothing.
        if (polygon.vertex_count < 3) continue;
        // The values 1 and 2 count double, any other once. A polygon of 4 vertices adds 2
        // triangles with sides 0, and 4 with sides 1 or 2.
        const std::size_t sides = polygon.sides == 1 || polygon.sides == 2 ? 2 : 1;
        triangles += (polygon.vertex_count - std::size_t{2}) * sides;
    }
    return triangles;
}

// The triangles are worked out from the drawing polygons alone; of the physics polygons the record
// gives just a count. The surfaces are counted in words but listed by id in JSON. Unlike a
// texture's palette, a missing degrade id is written in JSON, as null.
Description gfx_obj(const fernhollow::DatGfxObj& read)
{
    const auto flags = fernhollow::hex(read.flags);
    auto words = "flags " + flags + ": " + fernhollow::counted(read.surfaces.size(), "surface", "surfaces") + ", " +
                 fernhollow::counted(read.vertices.vertices.size(), "vertex", "vertices") + ", " +
                 fernhollow::counted(read.drawing.polygons.size(), "drawing polygon", "drawing polygons") + " (" +
                 fernhollow::counted(triangles_of(read.drawing), "triangle", "triangles") + "), " +
                 fernhollow::counted(read.physics_polygons, "physics polygon", "physics polygons");
    if (read.degrade_id) words += ", degrade id " + fernhollow::hex_id(*read.degrade_id);
    return Description{words, json_member("flags", json_string(flags)) +
                                  json_member("surfaces", ids_listed(read.surfaces).second) +
                                  json_member("vertices", std::to_string(read.vertices.vertices.size())) +
                                  json_member("drawing_polygons", std::to_string(read.drawing.polygons.size())) +
                                  json_member("triangles", std::to_string(triangles_of(read.drawing))) +
                                  json_member("physics_polygons", std::to_string(read.physics_polygons)) +
                                  json_member("degrade", read.degrade_id ? json_id(*read.degrade_id) : "null")};
}

// The parts are counted in words and listed by id in JSON. The placement keys are listed in both,
// but the two named ones appear by name only in words: the JSON keeps every key as its number, so
// the array holds one type of value.
Description setup(const fernhollow::DatSetup& read)
{
    std::string keys;
    std::string json_keys = "[";
    const auto key_name = [](std::int32_t key) {
        if (key == fernhollow::placement_default) return std::string{"Default"};
        if (key == fernhollow::placement_resting) return std::string{"Resting"};
        return std::to_string(key);
    };
    for (std::size_t i = 0; i < read.placements.size(); ++i) {
        const auto key = read.placements[i].key;
        keys += (i == 0 ? "" : ", ") + key_name(key);
        json_keys += (i == 0 ? "" : ",") + std::to_string(key);
    }
    auto words = fernhollow::counted(read.parts.size(), "part", "parts") + ", " +
                 fernhollow::counted(read.placements.size(), "placement frame", "placement frames");
    if (!read.placements.empty()) words += " (" + keys + ")";
    const bool parents = (read.flags & fernhollow::setup_parent_indices) != 0;
    const bool scales = (read.flags & fernhollow::setup_default_scales) != 0;
    if (parents || scales) {
        // Either flag may be set alone, so the "and" goes in only with both: ", with parent
        // indices and default scales".
        words += std::string{", with "} + (parents ? "parent indices" : "") + (parents && scales ? " and " : "") +
                 (scales ? "default scales" : "");
    }
    return Description{words, json_member("parts", ids_listed(read.parts).second) +
                                  json_member("placements", json_keys + "]") +
                                  json_member("parents", parents ? "true" : "false") +
                                  json_member("scales", scales ? "true" : "false")};
}

// The keys of the structures are listed, not their positions in the record. The colon is part of
// the first key's separator, so an environment without structures is said as a bare count.
Description environment(const fernhollow::DatEnvironment& read)
{
    std::string keys;
    std::string json = "[";
    for (std::size_t i = 0; i < read.structures.size(); ++i) {
        keys += (i == 0 ? ": " : ", ") + std::to_string(read.structures[i].key);
        json += (i == 0 ? "" : ",") + std::to_string(read.structures[i].key);
    }
    return Description{fernhollow::counted(read.structures.size(), "cell structure", "cell structures") + keys,
                       json_member("structures", json + "]")};
}

// The models' ids are gathered first so that ids_listed can write them. They keep the order of the
// levels, and a model used by two levels is listed twice, so the ids match the count.
Description degrade_info(const fernhollow::DatDegradeInfo& read)
{
    std::vector<std::uint32_t> models;
    models.reserve(read.levels.size());
    for (const auto& level : read.levels) models.push_back(level.gfx_obj_id);
    const auto [words, json] = ids_listed(models);
    return Description{fernhollow::counted(read.levels.size(), "level", "levels") +
                           (models.empty() ? "" : ": " + words),
                       json_member("levels", json)};
}

// Each kind of record the library reads, said.
struct Describe {
    // std::visit needs an overload for every kind of record the variant can hold: a kind added
    // there without one here fails to compile, rather than going undescribed. A landblock comes as
    // an optional, since one without land is a record too.
    Description operator()(const fernhollow::DatTextureInfo& read) const { return texture(read); }
    Description operator()(const fernhollow::DatPalette& read) const { return palette(read); }
    Description operator()(const fernhollow::DatSurfaceTexture& read) const { return surface_texture(read); }
    Description operator()(const fernhollow::DatSurface& read) const { return surface(read); }
    Description operator()(const fernhollow::DatSound& read) const { return sound(read); }
    Description operator()(const std::optional<fernhollow::DatLandblock>& read) const { return landblock(read); }
    Description operator()(const fernhollow::DatLandblockInfo& read) const { return landblock_info(read); }
    Description operator()(const fernhollow::DatEnvCell& read) const { return env_cell(read); }
    Description operator()(const fernhollow::DatGfxObj& read) const { return gfx_obj(read); }
    Description operator()(const fernhollow::DatSetup& read) const { return setup(read); }
    Description operator()(const fernhollow::DatEnvironment& read) const { return environment(read); }
    Description operator()(const fernhollow::DatDegradeInfo& read) const { return degrade_info(read); }
};

// The result of read_record has two layers. No value at all means a type whose layout is not read,
// which is no fault: the file is described by its size. A value holding an error is a fault in
// this file, handed on to the caller. Only past both is there a record to visit, hence the two
// stars below.
std::expected<Description, fernhollow::DatFileFault> described(const SelectedFile& file)
{
    auto record = fernhollow::read_record(file.type, file.entry.id, file.contents);
    if (!record) {  // a kind of record whose layout is not read: its size
        return Description{fernhollow::counted(file.contents.size(), "byte", "bytes"),
                           json_member("bytes", std::to_string(file.contents.size()))};
    }
    if (!*record) return std::unexpected(std::move(record->error()));
    return std::visit(Describe{}, **record);
}

// One line for each file, in either form. With --json style output each line is an object of its
// own, not an element of an array, so it repeats the archive and can be read without the others.
std::string line_of(const CommandLine& args, const SelectedFile& file, const Description& what)
{
    const auto type_name = fernhollow::type_name(file.type);
    if (args.json) {
        // what.json follows the type directly because it brings its own leading comma.
        return R"({"archive":)" + json_string(args.archive) + R"(,"id":)" + json_id(file.entry.id) + R"(,"type":)" +
               json_string(type_name) + what.json + "}\n";
    }
    // The type name is padded to the width of the type column, so that the words of all lines
    // begin at the same place.
    return fernhollow::hex_id(file.entry.id) + "  " + padded(std::string{type_name}, type_column_width(), false) +
           "  " + what.words + "\n";
}

}  // namespace

// Opens the archive and settles the selection, then has each_selected_file describe every selected
// file and write its line. A file that cannot be read is passed over with a sentence about it, and
// shows in the exit status at the end.
int run_show(const CommandLine& args)
{
    const auto opened = open_selected(args.archive, args.selection);
    // The error is already the exit status to return; nothing has been written to the output yet.
    if (!opened) return opened.error();
    // Declared before the pass and outliving it, since the pass and each step it is handed refer
    // to it.
    Output out;
    const PassOver pass{.archive = opened->archive,
                        .path = args.archive,
                        .selection = opened->selection,
                        .participle = "shown",
                        .out = &out,
                        // The record, and what its reader makes of it (a sound's WAV file among it).
                        .cost = [](const fernhollow::DatEntry&, std::uint64_t contents) { return 2 * contents; }};
    const auto end = each_selected_file(pass, [&](SelectedFile& file) -> std::expected<Finish, PassedOver> {
        const auto what = described(file);
        if (!what) return std::unexpected(PassedOver{sentence_about_file(args.archive, "shown", what.error())});
        // The line is made now and moved into the returned step, which only writes it. The step
        // must not refer to `what`, which ends with this call; it holds its own text, and `out` by
        // reference.
        return [&out, line = line_of(args, file, *what)] {
            out << line;
            return Finished::Done;
        };
    });
    // Called on a line of its own so that it runs whatever the pass came to: inside the condition
    // below, a fault would skip it.
    const bool written = out.finish();
    // Done needs both: no fault among the files, and output that was written to the end.
    return code(!end.faults && written ? ExitStatus::Done : ExitStatus::Failed);
}

}  // namespace kilndat
