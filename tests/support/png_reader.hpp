// A PNG file's pixels, for tests that check what a writer of PNG files wrote: read by stb_image, which
// shares no code with the writer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fernhollow::tests {

struct PngPixels {
    unsigned width, height, channels;  // channels as the file holds them: 1 grey, 2 grey and alpha, 3, 4
    std::vector<std::uint8_t> values;
};

// nullopt for bytes that are not a PNG file stb_image reads.
std::optional<PngPixels> read_png(const std::string& file);

}  // namespace fernhollow::tests
