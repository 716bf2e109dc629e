// Compressed files: a zlib stream (RFC 1950) inflated into the length its record claims.
#pragma once

#include "dat/layer.hpp"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace fernhollow {

// The most that a zlib stream of this many bytes can inflate to: deflate's best ratio is 1032 to 1. A
// claimed length above it cannot be true, and is refused before anything is inflated.
constexpr std::uint64_t most_inflated_from(std::uint64_t stream_size)
{
    return stream_size * 1032;
}

enum class InflateFault {
    Damaged,     // not a whole, sound stream of exactly the claimed length
    OutOfMemory  // the system had no room for what the stream had yielded so far
};

// The stream inflated, when it is whole and sound and yields exactly `length` bytes. The memory held grows
// with what zlib yields (at most twice that, or 64 KiB): a claimed length costs nothing until the stream
// bears it out, and a stream that is not zlib fails within its first bytes.
std::expected<std::vector<std::byte>, InflateFault> inflate_exactly(std::span<const std::byte> stream,
                                                                    std::uint64_t length);

// A zlib stream checked as it comes, a piece at a time, with nothing it inflates to kept: whether it is whole
// and sound and yields exactly `length` bytes, as inflate_exactly would find. Its memory is zlib's state and
// window, whatever the length.
class InflateCheck {
public:
    explicit InflateCheck(std::uint64_t length);
    InflateCheck(InflateCheck&&) noexcept;
    InflateCheck& operator=(InflateCheck&&) noexcept;
    InflateCheck(const InflateCheck&) = delete;
    InflateCheck& operator=(const InflateCheck&) = delete;
    ~InflateCheck();

    // The stream's next piece; once it is found damaged, or memory ran out, the rest is not looked at.
    void take(std::span<const std::byte> piece);
    // After the last piece: nullopt where the stream ended there, whole, at exactly the length.
    std::optional<InflateFault> finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace fernhollow
