// A JPEG file's picture size, read from its frame header by stb_image, as the field's viewers read it.
#pragma once

#include "contents/layer.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace fernhollow {

struct JpegSize {
    std::uint32_t width, height;
};

// nullopt where the bytes hold no frame header that gives a size of at least 1 x 1.
std::optional<JpegSize> jpeg_size(std::span<const std::byte> jpeg);

}  // namespace fernhollow
