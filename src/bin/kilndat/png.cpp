// stb_image_write is compiled here alone, every function of it local to this file. libdeflate is its
// compressor: smaller files than stb's own, and several times zlib's speed at the same size.
#include "bin/kilndat/png.hpp"

#include <libdeflate.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <new>
#include <utility>

namespace {

// How hard libdeflate works (its levels run 1 to 12): for textures, the level that gives smaller files than
// Pillow's at a third of its time; for the map, written for speed, its fastest.
constexpr int default_level = 6;
constexpr int fastest_level = 1;

// Each thread's compressors, one a level, made the first time the thread writes a picture at that level:
// libdeflate's are not to be shared between threads, and cost more to make than a small picture does to
// deflate.
class Compressors {
public:
    Compressors() = default;
    Compressors(const Compressors&) = delete;
    Compressors& operator=(const Compressors&) = delete;
    ~Compressors()
    {
        for (auto* compressor : made_) libdeflate_free_compressor(compressor);  // null is no compressor
    }

    // Null where libdeflate could not have the memory it takes.
    libdeflate_compressor* at_level(int level)
    {
        auto*& compressor = made_.at(static_cast<std::size_t>(level));
        if (compressor == nullptr) compressor = libdeflate_alloc_compressor(level);
        return compressor;
    }

private:
    std::array<libdeflate_compressor*, 13> made_{};
};

thread_local Compressors compressors;
// The level of the picture being written, for the compressor that stb_image_write calls with none.
thread_local int compression_level = default_level;

// stb_image_write's compressor: `data` deflated, a zlib stream, into memory it frees with STBIW_FREE (free).
unsigned char* deflated(unsigned char* data, int length, int* out_length, int /*quality*/)
{
    auto* compressor = compressors.at_level(compression_level);
    if (compressor == nullptr || length < 0) return nullptr;
    const auto bound = libdeflate_zlib_compress_bound(compressor, static_cast<std::size_t>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(bound));
    if (out == nullptr) return nullptr;
    const auto size = libdeflate_zlib_compress(compressor, data, static_cast<std::size_t>(length), out, bound);
    if (size == 0 || size > INT_MAX) {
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
    compression_level = effort == PngEffort::Fastest ? fastest_level : default_level;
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
