// What extract --decode writes for a file: a texture as a PNG picture (a JPEG texture as its JPEG), a sound
// as a WAV file (an MP3 sound as its stream), a model (GfxObj, Setup, Environment, EnvCell) as a glTF binary
// file, anything else as its bytes, once a record of a kind the library reads (a palette, a surface, a
// landblock) has been read whole.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "bin/kilndat/model_sources.hpp"
#include "bin/kilndat/models.hpp"
#include "bin/kilndat/palettes.hpp"
#include "bin/kilndat/png.hpp"

#include <fernhollow-tools/dat_faults.hpp>
#include <fernhollow-tools/dat_types.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string_view>
#include <variant>
#include <vector>

namespace kilndat {

struct DecodedFile {
    std::string_view extension;  // "png", "jpg", "wav", "mp3", "glb", "bin"
    std::vector<std::byte> bytes;
    std::vector<NeedFault> needs = {};  // NOLINT(readability-redundant-member-init): what a model is without
};

// What decoding looks up in other records: a texture's palette, a model's surfaces, pictures and parts.
struct Decoders {
    ArchivePalettes& palettes;
    ModelSources& models;
};

// A picture that is not made a PNG file, and why: too large for one (said before it is decoded), or no memory.
struct NoPngFile {
    std::uint32_t width, height;
    PngFault why;
};

// Why a file is not written decoded: its record is damaged (or memory for it refused), its texture's palette
// cannot be had, its picture cannot be a PNG file, or its model would be too large a file.
using DecodeFault = std::variant<fernhollow::DatFileFault, PaletteFault, NoPngFile, ModelTooLarge>;

// The file's record (its contents, taken) decoded as what it holds.
std::expected<DecodedFile, DecodeFault> decode_file(fernhollow::DatFileType type, std::uint32_t id,
                                                    std::vector<std::byte> contents, Decoders& decoders);

// The most memory decoding a record of this type and length may take, what it decodes to held with it:
// known before the record is read.
std::uint64_t most_decoding_memory(fernhollow::DatFileType type, std::uint64_t contents);

}  // namespace kilndat
