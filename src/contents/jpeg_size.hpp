// A JPEG file's picture size, read from its frame header.
#pragma once

#include "contents/layer.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

namespace fernhollow {

struct JpegSize {
    std::uint32_t width, height;
};

enum class JpegFault {
    NoStartMarker,  // the bytes do not begin with FF D8
    NoFrameSize,    // no frame header before the scan, or none that gives a size of at least 1 x 1
};

// The size of the first frame header of any of the JPEG standard's processes (SOF0-SOF3, SOF5-SOF7,
// SOF9-SOF11, SOF13-SOF15), each segment before it walked by its length, checked against the bytes (a height
// given later, by a DNL segment, is no size here).
std::expected<JpegSize, JpegFault> jpeg_size(std::span<const std::byte> jpeg);

}  // namespace fernhollow
