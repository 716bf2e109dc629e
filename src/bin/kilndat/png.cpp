// stb_image_write is compiled here alone, every function of it local to this file. zlib, the reader's
// inflater, is its compressor: smaller files than its own, at zlib's speed.
#include "bin/kilndat/png.hpp"

#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

// The effort of the picture being written, for the compressor that stb_image_write calls with none.
thread_local int compression_level = Z_DEFAULT_COMPRESSION;

// stb_image_write's compressor: `data` deflated into memory it frees with STBIW_FREE (free).
unsigned char* deflated(unsigned char* data, int length, int* out_length, int /*quality*/)
{
    uLongf size = compressBound(static_cast<uLong>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (out == nullptr) return nullptr;
    if (compress2(out, &size, data, static_cast<uLong>(length), compression_level) != Z_OK || size > INT_MAX) {
        std::free(out);
        return nullptr;
    }
    *out_length = static_cast<int>(size);
    return out;
}

}  // namespace

#define STBIW_ZLIB_COMPRESS deflated
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace kilndat {

bool png_can_hold(std::uint32_t width, std::uint32_t height, unsigned channels)
{
    // In 64 bits: each factor is below 2^33, and an int product that wraps would have the writer allocate
    // less than it then fills.
    const std::uint64_t row = std::uint64_t{width} * channels;
    return width != 0 && height != 0 && channels != 0 && channels <= 4 && (row + 1) * height <= INT_MAX;
}

std::expected<std::vector<std::byte>, PngFault> png_file(std::uint32_t width, std::uint32_t height, unsigned channels,
                                                         std::span<const std::uint8_t> values, PngEffort effort)
{
    const std::uint64_t row = std::uint64_t{width} * channels;
    if (!png_can_hold(width, height, channels) || row * height != values.size()) {
        return std::unexpected(PngFault::TooLarge);
    }
    compression_level = effort == PngEffort::Fastest ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION;
    struct Destination {
        std::vector<std::byte> file;
        bool whole = true;
    } out;
    // Called once with the whole file, which stb_image_write frees after: nothing may be thrown through it.
    const auto append = [](void* context, void* data, int size) {
        auto* to = static_cast<Destination*>(context);
        const auto* bytes = static_cast<const std::byte*>(data);
        try {
            to->file.assign(bytes, bytes + size);
        } catch (const std::bad_alloc&) {
            to->whole = false;
        }
    };
    const int written = stbi_write_png_to_func(append, &out, static_cast<int>(width), static_cast<int>(height),
                                               static_cast<int>(channels), values.data(), static_cast<int>(row));
    // Past the size checked above, the writer fails only where its memory was refused.
    if (written == 0 || !out.whole) return std::unexpected(PngFault::NoMemory);
    return std::move(out.file);
}

}  // namespace kilndat
