// What extract --decode writes for a file: a texture as a PNG picture (a JPEG texture as its JPEG), a sound
// as a WAV file (an MP3 sound as its stream), anything else as its bytes, once a record of a kind the
// library reads (a palette, a surface, a landblock) has been read whole.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "bin/kilndat/palette_shelf.hpp"

#include <fernhollow-tools/dat_types.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <variant>
#include <vector>

namespace kilndat {

struct DecodedFile {
    std::string_view extension;  // "png", "jpg", "wav", "mp3", "bin"
    std::vector<std::byte> bytes;
};

// A picture the PNG writer cannot take: 2 GB or more of it (png_can_hold), or no memory for it.
struct NoPngFile {
    std::uint32_t width, height;
};

// Why a file is not written: its record is damaged (the reader's Corruption, or memory), its texture's
// palette cannot be had, or its picture cannot be a PNG file.
using DecodeFault = std::variant<fernhollow::DatError, PaletteFault, NoPngFile>;

std::expected<DecodedFile, DecodeFault> decode_file(fernhollow::DatFileType type, std::uint32_t id,
                                                    std::vector<std::byte> contents, PaletteShelf& palettes);

}  // namespace kilndat
