/*
 * Expands 4x4 blocks of compressed pixels into rows of 8-bit RGBA. decode_dxt walks the blocks row
 * by row, has colour_block build a palette of four colours, takes the separate alphas from alphas
 * where the kind has them, and copies each pixel to its place in the picture. Nothing is kept from
 * one block to the next. The spans are indexed without checks, so their lengths must be right
 * before the call.
 */
#include "contents/dxt.hpp"

#include "contents/rgb565.hpp"

#include <algorithm>
#include <array>

namespace fernhollow {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

unsigned byte_at(std::span<const std::byte> bytes, std::size_t i)
{
    return std::to_integer<unsigned>(bytes[i]);
}

// Rounded to the nearest: decoders differ here by up to 1 a channel, which every reader accepts.
std::uint8_t mix(unsigned a, unsigned weight_a, unsigned b, unsigned weight_b)
{
    // Half the total, added before the division, does the rounding: mix(0, 2, 5, 1) is (5 + 1) / 3
    // = 2, where plain division gives 1.
    const unsigned total = weight_a + weight_b;
    return static_cast<std::uint8_t>((a * weight_a + b * weight_b + total / 2) / total);
}

// The four colours of a colour block, and its 2-bit indices.
struct ColourBlock {
    std::array<Rgba, 4> colours;
    std::uint32_t indices;
};

ColourBlock colour_block(std::span<const std::byte> block, bool three_colour_mode_allowed)
{
    const auto c0 = static_cast<std::uint16_t>(byte_at(block, 0) | (byte_at(block, 1) << 8U));
    const auto c1 = static_cast<std::uint16_t>(byte_at(block, 2) | (byte_at(block, 3) << 8U));
    const auto [r0, g0, b0] = rgb565(c0);
    const auto [r1, g1, b1] = rgb565(c1);
    ColourBlock out{};
    out.colours[0] = {r0, g0, b0, 255};
    out.colours[1] = {r1, g1, b1, 255};
    // The palette depends on the raw 16-bit order of c0 and c1, so equal values fall to the
    // three-colour branch when it is allowed. Its index 3 is transparent black.
    if (c0 > c1 || !three_colour_mode_allowed) {
        out.colours[2] = {mix(r0, 2, r1, 1), mix(g0, 2, g1, 1), mix(b0, 2, b1, 1), 255};
        out.colours[3] = {mix(r0, 1, r1, 2), mix(g0, 1, g1, 2), mix(b0, 1, b1, 2), 255};
    } else {
        out.colours[2] = {mix(r0, 1, r1, 1), mix(g0, 1, g1, 1), mix(b0, 1, b1, 1), 255};
        out.colours[3] = {0, 0, 0, 0};
    }
    out.indices = byte_at(block, 4) | (byte_at(block, 5) << 8U) | (byte_at(block, 6) << 16U) |
                  (std::uint32_t{byte_at(block, 7)} << 24U);
    return out;
}

// Little-endian: the loop runs from the last byte down, so the first ends lowest, and 0x34 0x12
// gives 0x1234. A count above 8 would shift the top bytes out.
std::uint64_t u64_at(std::span<const std::byte> bytes, std::size_t first, std::size_t count)
{
    std::uint64_t value = 0;
    for (std::size_t i = count; i-- > 0;) value = (value << 8U) | byte_at(bytes, first + i);
    return value;
}

// The 16 alphas of a DXT3 or DXT5 block, pixel i = 4y + x.
std::array<std::uint8_t, 16> alphas(DxtKind kind, std::span<const std::byte> block)
{
    std::array<std::uint8_t, 16> out{};
    if (kind == DxtKind::Dxt3) {
        const auto nibbles = u64_at(block, 0, 8);
        // Multiplying by 17 spreads 0..15 over the full 0..255: 8 becomes 136 and 15 becomes 255.
        for (unsigned i = 0; i < 16; ++i) out[i] = static_cast<std::uint8_t>(((nibbles >> (4U * i)) & 0xFU) * 17U);
        return out;
    }
    const unsigned a0 = byte_at(block, 0);
    const unsigned a1 = byte_at(block, 1);
    std::array<std::uint8_t, 8> table{static_cast<std::uint8_t>(a0), static_cast<std::uint8_t>(a1)};
    // The order of the two ends picks the table: six steps between them, or four steps plus fixed
    // 0 and 255. With a0 = 255 and a1 = 0, entry 2 is (255 * 6 + 3) / 7 = 219.
    if (a0 > a1) {
        for (unsigned i = 2; i < 8; ++i) table[i] = mix(a0, 8 - i, a1, i - 1);
    } else {
        for (unsigned i = 2; i < 6; ++i) table[i] = mix(a0, 6 - i, a1, i - 1);
        table[6] = 0;
        table[7] = 255;
    }
    const auto indices = u64_at(block, 2, 6);
    for (unsigned i = 0; i < 16; ++i) out[i] = table[(indices >> (3U * i)) & 0x7U];
    return out;
}

}  // namespace

void decode_dxt(DxtKind kind, std::span<const std::byte> blocks, std::uint32_t width, std::uint32_t height,
                std::span<std::uint8_t> rgba)
{
    const std::size_t block_bytes = dxt_block_bytes(kind);
    // Widened before adding 3, so that a width near the 32-bit limit does not wrap where size_t is
    // 64 bits. A width of 5 gives 2 blocks.
    const std::size_t across = (std::size_t{width} + 3) / 4;
    const std::size_t down = (std::size_t{height} + 3) / 4;
    for (std::size_t by = 0; by < down; ++by) {
        for (std::size_t bx = 0; bx < across; ++bx) {
            const auto block = blocks.subspan((by * across + bx) * block_bytes, block_bytes);
            const bool has_alpha_block = kind != DxtKind::Dxt1;
            const auto colours = colour_block(has_alpha_block ? block.subspan(8) : block, !has_alpha_block);
            const auto alpha = has_alpha_block ? alphas(kind, block) : std::array<std::uint8_t, 16>{};
            // Clips the last blocks to the picture: with height 6, the second row of blocks writes
            // 2 rows. The subtraction cannot go below 1, since by stays under down.
            const std::size_t rows = std::min<std::size_t>(4, height - (by * 4));
            const std::size_t columns = std::min<std::size_t>(4, width - (bx * 4));
            for (std::size_t y = 0; y < rows; ++y) {
                for (std::size_t x = 0; x < columns; ++x) {
                    const std::size_t i = (4 * y) + x;
                    auto colour = colours.colours[(colours.indices >> (2U * i)) & 0x3U];
                    if (has_alpha_block) colour[3] = alpha[i];
                    const std::size_t at = ((((by * 4) + y) * width) + (bx * 4) + x) * 4;
                    std::ranges::copy(colour, rgba.begin() + static_cast<std::ptrdiff_t>(at));
                }
            }
        }
    }
}

}  // namespace fernhollow
