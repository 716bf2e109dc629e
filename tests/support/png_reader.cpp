/*
 * Decodes a PNG held in memory with stb_image, compiled in here with internal linkage, and copies
 * the pixels out before the decoder's buffer is freed.
 */
#include "support/png_reader.hpp"

#include <climits>

#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace fernhollow::tests {

std::optional<PngPixels> read_png(const std::string& file)
{
    // stb_image takes the length as an int, which a larger size would not fit.
    if (file.size() > INT_MAX) return std::nullopt;
    int width = 0;
    int height = 0;
    int channels = 0;
    // The final 0 asks for the file's own channel count, with no conversion.
    auto* values = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(file.data()), static_cast<int>(file.size()),
                                         &width, &height, &channels, 0);
    if (values == nullptr) return std::nullopt;
    const auto count =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels);
    PngPixels pixels{static_cast<unsigned>(width), static_cast<unsigned>(height), static_cast<unsigned>(channels),
                     std::vector<std::uint8_t>(values, values + count)};
    stbi_image_free(values);
    return pixels;
}

}  // namespace fernhollow::tests
