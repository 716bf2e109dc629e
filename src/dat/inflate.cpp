#include "dat/inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <new>

namespace fernhollow {
namespace {

// The first room given to the output, grown by doubling as zlib fills it.
constexpr std::uint64_t first_room = std::uint64_t{64} << 10U;

// zlib's state, ended however the inflation ends.
class Inflater {
public:
    Inflater() = default;
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater()
    {
        if (started_) inflateEnd(&stream_);
    }

    // Z_OK, or zlib's reason (Z_MEM_ERROR when it had no room for its state).
    int start(std::span<const std::byte> input)
    {
        const int status = inflateInit(&stream_);
        started_ = status == Z_OK;
        // zlib's interface predates const: it never writes through next_in.
        stream_.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(input.data()));  // NOLINT
        stream_.avail_in = static_cast<uInt>(input.size());
        return status;
    }

    // One step into `out`: how many bytes it wrote there, and zlib's status.
    struct Step {
        std::size_t written;
        int status;
    };
    Step step(std::span<std::byte> out)
    {
        stream_.next_out = reinterpret_cast<Bytef*>(out.data());  // NOLINT: zlib's byte type
        stream_.avail_out = static_cast<uInt>(out.size());
        const int status = inflate(&stream_, Z_NO_FLUSH);
        return {out.size() - stream_.avail_out, status};
    }

private:
    z_stream stream_{};
    bool started_ = false;
};

}  // namespace

std::expected<std::vector<std::byte>, InflateFault> inflate_exactly(std::span<const std::byte> stream,
                                                                    std::uint64_t length)
{
    // zlib counts in uInt; archives are below 4 GiB, so no record is larger.
    constexpr auto most = std::numeric_limits<uInt>::max();
    if (stream.size() > most || length > most) return std::unexpected(InflateFault::Damaged);
    try {
        Inflater inflater;
        if (const int status = inflater.start(stream); status != Z_OK) {
            return std::unexpected(status == Z_MEM_ERROR ? InflateFault::OutOfMemory : InflateFault::Damaged);
        }
        std::vector<std::byte> out;
        std::size_t filled = 0;
        // Each step yields bytes, takes input, or ends: a step that can do none of these is Z_BUF_ERROR.
        for (;;) {
            if (filled == out.size() && filled < length) {
                out.resize(static_cast<std::size_t>(std::min(length, std::max(first_room, std::uint64_t{filled} * 2))));
            }
            // Once the claimed length is filled, a byte of room more tells whether the stream yields more.
            std::byte beyond{};
            const auto room = filled < out.size() ? std::span{out}.subspan(filled) : std::span{&beyond, 1};
            const auto [written, status] = inflater.step(room);
            if (filled == length && written > 0) return std::unexpected(InflateFault::Damaged);  // longer
            filled += written;
            if (status == Z_STREAM_END) break;
            if (status == Z_MEM_ERROR) return std::unexpected(InflateFault::OutOfMemory);
            if (status != Z_OK) return std::unexpected(InflateFault::Damaged);  // damaged, or cut short
        }
        if (filled != length) return std::unexpected(InflateFault::Damaged);  // shorter
        return out;
    } catch (const std::bad_alloc&) {
        return std::unexpected(InflateFault::OutOfMemory);
    }
}

}  // namespace fernhollow
