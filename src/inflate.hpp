// Compressed files: a zlib stream (RFC 1950) inflated into the length its record claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace fernhollow {

// The most that a zlib stream of this many bytes can inflate to: deflate's best ratio is 1032 to 1. A
// claimed length above it cannot be true, and is refused before anything is allocated for it.
constexpr std::uint64_t most_inflated_from(std::uint64_t stream_size)
{
    return stream_size * 1032;
}

// Whether the stream is whole and sound and inflates to exactly `out.size()` bytes, which it fills.
bool inflate_exactly(std::span<const std::byte> stream, std::span<std::byte> out);

}  // namespace fernhollow
