#include "contents/jpeg_size.hpp"

namespace fernhollow {
namespace {

// The markers of frame headers: 0xC0 to 0xCF but DHT (0xC4), JPG (0xC8) and DAC (0xCC), which share the range.
bool frame_header(unsigned marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// A frame header's length counts itself, then the sample precision, the height and the width, and the
// number of components.
constexpr std::size_t size_fields = 2 + 1 + 2 + 2 + 1;

}  // namespace

std::expected<JpegSize, JpegFault> jpeg_size(std::span<const std::byte> jpeg)
{
    const auto at = [&](std::size_t i) { return std::to_integer<unsigned>(jpeg[i]); };
    if (jpeg.size() < 2 || at(0) != 0xFF || at(1) != 0xD8) return std::unexpected(JpegFault::NoStartMarker);
    const auto none = std::unexpected(JpegFault::NoFrameSize);
    std::size_t next = 2;  // past the start of image
    while (next + 4 <= jpeg.size()) {
        if (at(next) != 0xFF) return none;
        const unsigned marker = at(next + 1);
        if (marker == 0xFF) {  // a fill byte
            ++next;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return none;               // the scan, or the end, before any frame
        const std::size_t length = (at(next + 2) << 8U) | at(next + 3);  // counts itself, not the marker
        if (length < 2 || length > jpeg.size() - next - 2) return none;
        if (frame_header(marker)) {
            if (length < size_fields) return none;
            const std::uint32_t height = (at(next + 5) << 8U) | at(next + 6);
            const std::uint32_t width = (at(next + 7) << 8U) | at(next + 8);
            if (width == 0 || height == 0) return none;
            return JpegSize{width, height};
        }
        next += length + 2;
    }
    return none;
}

}  // namespace fernhollow
