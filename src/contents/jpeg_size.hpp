// A JPEG file's picture size, read from its frame header.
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

// The size of the first frame header of any of the JPEG standard's processes (SOF0-SOF3, SOF5-SOF7,
// SOF9-SOF11, SOF13-SOF15), each segment before it walked by its length, checked against the bytes; nullopt
// where there is none before the scan, or it gives no size of at least 1 x 1 (a height given later, by a
// DNL segment, is none here).
std::optional<JpegSize> jpeg_size(std::span<const std::byte> jpeg);

}  // namespace fernhollow
