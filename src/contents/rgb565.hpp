// A 16-bit R5G6B5 colour as 8-bit channels, widened by repeating the high bits so that 31 and 63 are 255
// (a plain shift would leave white at 248, 252, 248).
#pragma once

#include "contents/layer.hpp"

#include <array>
#include <cstdint>

namespace fernhollow {

constexpr std::array<std::uint8_t, 3> rgb565(std::uint16_t colour)
{
    const unsigned red = (colour >> 11U) & 0x1FU;
    const unsigned green = (colour >> 5U) & 0x3FU;
    const unsigned blue = colour & 0x1FU;
    return {static_cast<std::uint8_t>((red << 3U) | (red >> 2U)),
            static_cast<std::uint8_t>((green << 2U) | (green >> 4U)),
            static_cast<std::uint8_t>((blue << 3U) | (blue >> 2U))};
}

}  // namespace fernhollow
