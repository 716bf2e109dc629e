// What the archives' files hold, each read from one file's bytes (what DatArchive::read gives, or bytes from
// anywhere) into values the caller owns: palettes, textures and the records that lead to them, sounds, and
// the cell archive's landblocks. Nothing in a record is trusted: every count, length, width and height is
// checked against the bytes that are there before anything is allocated or read. A record that is not what
// its type says is the file's damage, a DatFileFault whose error is Corruption naming the file ("file
// 0x06000164's width is 0"), a record whose own id differs from the directory's among them; memory the
// system cannot give is a DatFileFault whose error is Io (not_enough_memory), never an exception. Each
// function may be called from several threads at once. C++23.
#pragma once

#include <fernhollow-tools/dat_faults.hpp>
#include <fernhollow-tools/dat_models.hpp>
#include <fernhollow-tools/dat_types.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace fernhollow {

// ---- Palette (0x04000000-0x0400FFFF) ----

struct DatPalette {
    std::uint32_t id;
    std::vector<std::uint32_t> colours;  // each 0xAARRGGBB

    friend bool operator==(const DatPalette&, const DatPalette&) = default;
};
std::expected<DatPalette, DatFileFault> read_palette(std::uint32_t id, std::span<const std::byte> record);

// ---- Texture (0x06000000-0x07FFFFFF) ----

enum class DatTextureFormat : std::uint32_t {
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    R5G6B5 = 23,
    A4R4G4B4 = 26,
    A8 = 28,
    P8 = 41,
    Index16 = 101,
    LandscapeR8G8B8 = 243,
    LandscapeAlpha = 244,
    Jpeg = 500,
    Dxt1 = 0x31545844,
    Dxt3 = 0x33545844,
    Dxt5 = 0x35545844,
};
// As the client's tools write it: "R8G8B8", "INDEX16", "CUSTOM_RAW_JPEG", "DXT1".
std::string_view format_name(DatTextureFormat format);

// The channels a texture of this format decodes to (DatPixels): 1, 3 or 4; 0 for JPEG, which stays a file.
std::uint8_t decoded_channels(DatTextureFormat format);

// What a texture record says of itself, checked against its bytes: the pixel data's length is the format's
// for the size, and a JPEG texture's size is the JPEG's own (its record's width and height are not used).
// It is all a texture's pixels need: read once, the record is decoded from it.
struct DatTextureInfo {
    std::uint32_t id;
    std::uint32_t category;  // a field whose meaning is not known
    DatTextureFormat format;
    std::uint32_t width, height;
    std::optional<std::uint32_t> palette_id;  // the default palette of P8 and INDEX16 textures alone
    std::uint8_t channels;                    // decoded_channels(format)
    std::size_t data_offset, data_length;     // where its pixel data (a JPEG texture's file) lies in the record

    friend bool operator==(const DatTextureInfo&, const DatTextureInfo&) = default;
};
std::expected<DatTextureInfo, DatFileFault> read_texture_info(std::uint32_t id, std::span<const std::byte> record);

// The texture's pixel data, or a JPEG texture's whole file, in the record its info was read from: nothing
// copied. Empty for a record other than that one.
std::span<const std::byte> texture_data(const DatTextureInfo& info, std::span<const std::byte> record);

// A picture, rows from the top down, `channels` bytes a pixel: 1 grey (the values a one-channel texture
// holds), 3 red, green, blue, or 4 red, green, blue, alpha (the alpha as stored).
struct DatPixels {
    std::uint32_t width, height;
    std::uint8_t channels;
    std::vector<std::uint8_t> values;

    friend bool operator==(const DatPixels&, const DatPixels&) = default;
};

struct DatTexture {
    DatTextureInfo info;
    // The pixels; or, for a JPEG texture, the JPEG file's bytes as the record holds them.
    std::variant<DatPixels, std::vector<std::byte>> picture;

    friend bool operator==(const DatTexture&, const DatTexture&) = default;
};
// The pixels of the record `info` was read from, decoded from what it says (no second reading of the
// header). P8 and INDEX16 take each pixel's colour and alpha from `palette`: the colours (0xAARRGGBB) of the
// palette that info.palette_id names, wherever the caller found it (a high-resolution archive's textures take
// the portal archive's palettes) and however it holds it; an index at or past their count is the texture's
// damage. Other formats take no palette. The three DXT formats decode as graphics cards decode them (within 1
// a channel). A JPEG texture has no pixels here: its file is texture_data().
std::expected<DatPixels, DatFileFault> decode_texture(const DatTextureInfo& info, std::span<const std::byte> record,
                                                      std::span<const std::uint32_t> palette = {});

// Both at once, into a value: the header read, then the pixels decoded through `palette`, or the JPEG
// file's bytes copied.
std::expected<DatTexture, DatFileFault> read_texture(std::uint32_t id, std::span<const std::byte> record,
                                                     std::span<const std::uint32_t> palette = {});

// ---- SurfaceTexture (0x05...) and Surface (0x08...): how a surface reaches a texture ----

struct DatSurfaceTexture {
    std::uint32_t id;
    std::uint32_t category;
    std::uint8_t kind;                    // 2 for a picture
    std::vector<std::uint32_t> textures;  // the same picture at several sizes, the largest first

    friend bool operator==(const DatSurfaceTexture&, const DatSurfaceTexture&) = default;
};
std::expected<DatSurfaceTexture, DatFileFault> read_surface_texture(std::uint32_t id,
                                                                    std::span<const std::byte> record);

inline constexpr std::uint32_t surface_plain_colour = 0x1;
inline constexpr std::uint32_t surface_picture = 0x2;
inline constexpr std::uint32_t surface_clipped_picture = 0x4;  // palette indices below 8 are transparent

// A Surface holds no id of its own: `id` only names it in an error.
struct DatSurface {
    std::uint32_t flags;
    struct Picture {
        std::uint32_t surface_texture_id, palette_id;
        friend bool operator==(const Picture&, const Picture&) = default;
    };
    std::optional<Picture> picture;  // where flags hold surface_picture or surface_clipped_picture
    std::uint32_t colour = 0;        // 0xAARRGGBB, where they do not
    float translucency = 0, luminosity = 0, diffuse = 0;

    friend bool operator==(const DatSurface&, const DatSurface&) = default;
};
std::expected<DatSurface, DatFileFault> read_surface(std::uint32_t id, std::span<const std::byte> record);

// ---- Wave (0x0A000000-0x0A00FFFF): a sound ----

inline constexpr std::uint16_t sound_tag_pcm = 1;
inline constexpr std::uint16_t sound_tag_mp3 = 0x55;

// The first 16 bytes of a WAV file's `fmt ` chunk.
struct DatSoundFormat {
    std::uint16_t tag, channels;
    std::uint32_t samples_per_second, bytes_per_second;
    std::uint16_t block_align, bits_per_sample;

    friend bool operator==(const DatSoundFormat&, const DatSoundFormat&) = default;
};

struct DatSound {
    std::uint32_t id;
    DatSoundFormat format;
    // The samples' length at the format's bytes a second; nullopt for a format that gives 0 bytes a second.
    std::optional<double> seconds;
    // An MP3 sound's stream, a file players read as it is; any other sound as a WAV file: the record's
    // format as its `fmt ` chunk, its samples as its `data` chunk.
    std::vector<std::byte> file;

    bool mp3() const noexcept { return format.tag == sound_tag_mp3; }

    friend bool operator==(const DatSound&, const DatSound&) = default;
};
std::expected<DatSound, DatFileFault> read_sound(std::uint32_t id, std::span<const std::byte> record);

// ---- The cell archive: Landblock (0xXXYYFFFF), LandblockInfo (0xXXYYFFFE), EnvCell (0xXXYY0100...) ----

// A landblock's vertices: 9 x 9, vertex i = 9 * x + y (x west to east, y south to north, 0 to 8 each);
// those on an edge are also the next landblock's.
inline constexpr std::size_t landblock_side = 9;
inline constexpr std::size_t landblock_vertices = landblock_side * landblock_side;

// The world: 255 x 255 landblocks of 8 x 8 cells; landblock 0xXXYY lies at x XX (west to east) and y YY
// (south to north), its records at ids 0xXXYY____. Its vertices, those on the landblocks' edges shared, are
// world_vertices a side.
inline constexpr std::uint32_t world_landblocks = 255;
inline constexpr std::uint32_t world_vertices = (world_landblocks * (landblock_side - 1)) + 1;
constexpr std::uint32_t landblock_x(std::uint32_t id) noexcept
{
    return id >> 24U;
}
constexpr std::uint32_t landblock_y(std::uint32_t id) noexcept
{
    return (id >> 16U) & 0xFFU;
}
// The landblock at (x, y): 0xXXYY0000, the high half its records' ids share.
constexpr std::uint32_t landblock_at(std::uint32_t x, std::uint32_t y) noexcept
{
    return (x << 24U) | (y << 16U);
}
// Whether the landblock of this id lies in the world: x and y below world_landblocks.
constexpr bool in_world(std::uint32_t id) noexcept
{
    return landblock_x(id) < world_landblocks && landblock_y(id) < world_landblocks;
}

struct DatLandblock {
    std::uint32_t id;
    bool has_objects;  // objects stand on it
    // Road bits 0-1, terrain type bits 2-6, scenery bits 11-15.
    std::array<std::uint16_t, landblock_vertices> terrain;
    // An index into the region's table of heights, which rises with the index.
    std::array<std::uint8_t, landblock_vertices> heights;

    friend bool operator==(const DatLandblock&, const DatLandblock&) = default;
};
// nullopt for an empty record, which is no fault and no land.
std::expected<std::optional<DatLandblock>, DatFileFault> read_landblock(std::uint32_t id,
                                                                        std::span<const std::byte> record);

struct DatLandblockInfo {
    std::uint32_t id;
    std::uint32_t cell_count;  // its EnvCells are first_cell() to first_cell() + cell_count - 1

    constexpr std::uint32_t first_cell() const noexcept { return (id & 0xFFFF0000U) | 0x0100U; }

    friend bool operator==(const DatLandblockInfo&, const DatLandblockInfo&) = default;
};
// Its id and cell count; what stands on the landblock, which follows, is not read.
std::expected<DatLandblockInfo, DatFileFault> read_landblock_info(std::uint32_t id, std::span<const std::byte> record);

struct DatEnvCellHeader {
    std::uint32_t id, flags;
    std::uint8_t surface_count, portal_count;
    std::uint16_t visible_cell_count;

    friend bool operator==(const DatEnvCellHeader&, const DatEnvCellHeader&) = default;
};
// The header alone: its surfaces, environment and geometry, which follow, are not read.
std::expected<DatEnvCellHeader, DatFileFault> read_env_cell_header(std::uint32_t id, std::span<const std::byte> record);

// ---- Any record of a type this library reads ----

// A record read whole by its type's reader; a texture as its header (DatTextureInfo), its pixels decoded
// from it where they are wanted; the models of dat_models.hpp.
using DatRecord =
    std::variant<DatPalette, DatTextureInfo, DatSurfaceTexture, DatSurface, DatSound, std::optional<DatLandblock>,
                 DatLandblockInfo, DatEnvCell, DatGfxObj, DatDegradeInfo, DatSetup, DatEnvironment>;

// Whether records of this type are read here.
bool reads_type(DatFileType type);

// The record read by its type's reader, the one choice of reader by type; nullopt for a type whose layout
// is not read here (reads_type is false).
std::optional<std::expected<DatRecord, DatFileFault>> read_record(DatFileType type, std::uint32_t id,
                                                                  std::span<const std::byte> record);

}  // namespace fernhollow
