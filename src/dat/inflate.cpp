#include "dat/inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <new>

namespace fernhollow {
namespace {

// The first room given to the output, grown by doubling as zlib fills it.
constexpr std::uint64_t first_room = std::uint64_t{64} << 10U;

}  // namespace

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

    // The stream's next bytes, once the last were all taken.
    void give(std::span<const std::byte> input)
    {
        stream_.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(input.data()));  // NOLINT: as above
        stream_.avail_in = static_cast<uInt>(input.size());
    }
    std::size_t input_left() const { return stream_.avail_in; }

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

// zlib's state is on the heap: it points back at its z_stream, which may not move.
struct InflateCheck::State {
    Inflater inflater;
    std::uint64_t length;
    std::uint64_t yielded = 0;
    bool started = false;
    bool ended = false;
    std::optional<InflateFault> fault;
};

InflateCheck::InflateCheck(std::uint64_t length) : state_(std::make_unique<State>())
{
    state_->length = length;
    if (length > std::numeric_limits<uInt>::max()) state_->fault = InflateFault::Damaged;
}

InflateCheck::InflateCheck(InflateCheck&&) noexcept = default;
InflateCheck& InflateCheck::operator=(InflateCheck&&) noexcept = default;
InflateCheck::~InflateCheck() = default;

void InflateCheck::take(std::span<const std::byte> piece)
{
    auto& state = *state_;
    // Bytes after the stream's end are not looked at, as inflate_exactly does not.
    if (state.fault || state.ended || piece.empty()) return;
    if (!state.started) {
        state.started = true;
        if (const int status = state.inflater.start(piece); status != Z_OK) {
            state.fault = status == Z_MEM_ERROR ? InflateFault::OutOfMemory : InflateFault::Damaged;
            return;
        }
    } else {
        state.inflater.give(piece);
    }
    // What it yields lands here and is counted; zlib keeps the window it needs of its own.
    thread_local std::array<std::byte, std::size_t{64} << 10U> discarded;
    for (;;) {
        const auto [written, status] = state.inflater.step(discarded);
        state.yielded += written;
        if (state.yielded > state.length) {
            state.fault = InflateFault::Damaged;  // longer than it claims
            return;
        }
        if (status == Z_STREAM_END) {
            state.ended = true;
            return;
        }
        if (status == Z_MEM_ERROR) {
            state.fault = InflateFault::OutOfMemory;
            return;
        }
        const bool drained = state.inflater.input_left() == 0 && written < discarded.size();
        if (status == Z_BUF_ERROR && state.inflater.input_left() == 0) return;  // it waits for the next piece
        if (status != Z_OK) {
            state.fault = InflateFault::Damaged;
            return;
        }
        if (drained) return;
    }
}

std::optional<InflateFault> InflateCheck::finish()
{
    auto& state = *state_;
    if (state.fault) return state.fault;
    if (!state.ended || state.yielded != state.length) return InflateFault::Damaged;  // cut short, or shorter
    return std::nullopt;
}

}  // namespace fernhollow
