// Pictures written as PNG files, by stb_image_write with libdeflate as its compressor.
#pragma once

#include "bin/kilndat/layer.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

namespace kilndat {

// How hard the compressor works: for pictures people keep, files smaller than Pillow's at its defaults;
// the map, a picture of 8 MB written once a run, its fastest.
enum class PngEffort { Default, Fastest };

// Whether the writer can take a picture of this size: it counts in int, so its rows, each filtered into one
// byte more than its pixels, must take less than 2 GB together.
bool png_can_hold(std::uint32_t width, std::uint32_t height, unsigned channels);

// Why a picture was not made a PNG file.
enum class PngFault {
    TooLarge,  // png_can_hold says no, or the values are not the size's
    NoMemory,  // the system would not give what writing it takes
};

// The PNG file of `values`: width x height pixels, rows from the top down, each `channels` bytes (1 grey,
// 2 grey and alpha, 3 RGB, 4 RGBA) and 8 bits a channel.
std::expected<std::vector<std::byte>, PngFault> png_file(std::uint32_t width, std::uint32_t height, unsigned channels,
                                                         std::span<const std::uint8_t> values, PngEffort effort);

}  // namespace kilndat
