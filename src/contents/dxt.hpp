// The block-compressed formats DXT1, DXT3 and DXT5 (BC1-BC3), decoded as graphics cards decode them.
#pragma once

#include "contents/layer.hpp"

#include <cstddef>
#include <cstdint>
#include <span>

namespace fernhollow {

enum class DxtKind { Dxt1, Dxt3, Dxt5 };

// The bytes of one 4x4 block.
constexpr std::size_t dxt_block_bytes(DxtKind kind)
{
    return kind == DxtKind::Dxt1 ? 8 : 16;
}

// `blocks` (ceil(width / 4) x ceil(height / 4) of them, in rows) into `rgba`, width x height pixels of 4
// bytes; a picture whose sides are not multiples of 4 takes the top-left part of its last blocks. The
// caller has checked both lengths.
void decode_dxt(DxtKind kind, std::span<const std::byte> blocks, std::uint32_t width, std::uint32_t height,
                std::span<std::uint8_t> rgba);

}  // namespace fernhollow
