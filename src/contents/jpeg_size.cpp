// stb_image is compiled here alone, its JPEG reader only, with every function of it local to this file: a
// program that links the reader and a stb_image of its own meets no symbol twice.
//
// stb_image 2.27 (Debian 12's) writes past its Huffman tables when a DHT segment counts more than 256 codes
// (fixed in 2.28). The size needs no table, so stb_image is handed the file's segments up to its frame
// header without the DHT ones: each segment's length is checked against the bytes there on the way.
#include "contents/jpeg_size.hpp"

#include <climits>
#include <vector>

#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace fernhollow {
namespace {

constexpr unsigned define_huffman_tables = 0xC4;

// The frame headers: SOF0-SOF15 but for DHT, JPG and DAC, which share their range.
bool frame_header(unsigned marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != define_huffman_tables && marker != 0xC8 && marker != 0xCC;
}

// The start of image, then each segment before the first frame header and that header, DHT segments left
// out; empty where the segments end, run past the bytes, or reach the scan before a frame header.
std::vector<stbi_uc> up_to_frame_header(std::span<const std::byte> jpeg)
{
    const auto at = [&](std::size_t i) { return std::to_integer<unsigned>(jpeg[i]); };
    std::vector<stbi_uc> kept{0xFF, 0xD8};
    std::size_t next = 2;  // past the start of image, which the caller has seen
    while (next + 4 <= jpeg.size()) {
        if (at(next) != 0xFF) return {};
        const unsigned marker = at(next + 1);
        if (marker == 0xFF) {  // a fill byte
            ++next;
            continue;
        }
        const std::size_t length = (at(next + 2) << 8U) | at(next + 3);  // counts itself, not the marker
        if (length < 2 || length > jpeg.size() - next - 2) return {};
        const auto segment = jpeg.subspan(next, length + 2);
        if (marker != define_huffman_tables) {
            for (const auto b : segment) kept.push_back(std::to_integer<stbi_uc>(b));
        }
        if (frame_header(marker)) return kept;
        if (marker == 0xDA || marker == 0xD9) return {};  // the scan, or the end, before any frame
        next += segment.size();
    }
    return {};
}

}  // namespace

std::optional<JpegSize> jpeg_size(std::span<const std::byte> jpeg)
{
    if (jpeg.size() < 2 || jpeg[0] != std::byte{0xFF} || jpeg[1] != std::byte{0xD8}) return std::nullopt;
    const auto headers = up_to_frame_header(jpeg);
    if (headers.empty() || headers.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
    int width = 0;
    int height = 0;
    int components = 0;
    // Reads the markers up to the frame header only: nothing is decoded.
    const int read =
        stbi_info_from_memory(headers.data(), static_cast<int>(headers.size()), &width, &height, &components);
    if (read == 0 || width <= 0 || height <= 0) return std::nullopt;
    return JpegSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

}  // namespace fernhollow
