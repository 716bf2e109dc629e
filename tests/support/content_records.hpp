// Records of what the files hold (textures, palettes, sounds, landblocks; models in model_records.hpp), written for
// tests from their fields as the layouts give them; independent of the library's readers. A test that wants a record to
// lie writes one field otherwise, or cuts or extends the bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow::tests {

// Little-endian fields, appended.
class RecordBytes {
public:
    RecordBytes& u8(unsigned value)
    {
        bytes_.push_back(static_cast<char>(value & 0xFFU));
        return *this;
    }
    RecordBytes& u16(unsigned value) { return u8(value).u8(value >> 8U); }
    RecordBytes& u32(std::uint32_t value) { return u16(value & 0xFFFFU).u16(value >> 16U); }
    RecordBytes& f32(float value) { return u32(std::bit_cast<std::uint32_t>(value)); }
    RecordBytes& raw(std::string_view bytes)
    {
        bytes_.append(bytes);
        return *this;
    }
    const std::string& str() const { return bytes_; }
    operator const std::string&() const { return bytes_; }  // NOLINT(google-explicit-constructor)

private:
    std::string bytes_;
};

inline std::string palette_record(std::uint32_t id, const std::vector<std::uint32_t>& colours)
{
    RecordBytes out;
    out.u32(id).u32(static_cast<std::uint32_t>(colours.size()));
    for (const auto colour : colours) out.u32(colour);
    return out;
}

// A texture record; `palette` is written after the data for the paletted formats (41 and 101) alone.
inline std::string texture_record(std::uint32_t id, std::uint32_t format, std::int32_t width, std::int32_t height,
                                  std::string_view data, std::uint32_t palette = 0x04000001)
{
    RecordBytes out;
    out.u32(id).u32(0).u32(static_cast<std::uint32_t>(width)).u32(static_cast<std::uint32_t>(height)).u32(format);
    out.u32(static_cast<std::uint32_t>(data.size())).raw(data);
    if (format == 41 || format == 101) out.u32(palette);
    return out;
}

// The smallest JPEG whose frame header says width x height: what a reader of its size needs.
inline std::string jpeg_header(unsigned width, unsigned height)
{
    RecordBytes out;
    out.u8(0xFF).u8(0xD8);                                                  // start of image
    out.u8(0xFF).u8(0xE0).u8(0).u8(16).raw(std::string_view{"JFIF\0", 5});  // an application segment
    out.u8(1).u8(1).u8(0).u16(0x0100).u16(0x0100).u8(0).u8(0);
    out.u8(0xFF).u8(0xC0).u8(0).u8(17).u8(8);  // baseline frame, 8 bits
    out.u8(height >> 8U).u8(height).u8(width >> 8U).u8(width).u8(3);
    out.u8(1).u8(0x22).u8(0).u8(2).u8(0x11).u8(1).u8(3).u8(0x11).u8(1);
    out.u8(0xFF).u8(0xD9);  // end of image
    return out;
}

// The format fields of a sound, as a WAV file's `fmt ` chunk holds them.
struct SoundFormatFields {
    unsigned tag = 1, channels = 1;
    std::uint32_t rate = 22050, bytes_per_second = 44100;
    unsigned block_align = 2, bits = 16;
};

// The format header: the 16 bytes of the fields, then `extra` as the extra length and `extra_bytes` after it
// (no extra length at all when `with_extra_length` is false).
inline std::string sound_header(const SoundFormatFields& f, bool with_extra_length = true, unsigned extra = 0,
                                std::string_view extra_bytes = {})
{
    RecordBytes out;
    out.u16(f.tag).u16(f.channels).u32(f.rate).u32(f.bytes_per_second).u16(f.block_align).u16(f.bits);
    if (with_extra_length) out.u16(extra).raw(extra_bytes);
    return out;
}

inline std::string sound_record(std::uint32_t id, std::string_view header, std::string_view samples)
{
    RecordBytes out;
    out.u32(id).u32(static_cast<std::uint32_t>(header.size())).u32(static_cast<std::uint32_t>(samples.size()));
    return out.raw(header).raw(samples);
}

// A landblock of 252 bytes: terrain word and height of vertex i as `terrain(i)` and `height(i)` give them.
template <typename Terrain, typename Height>
std::string landblock_record(std::uint32_t id, bool has_objects, Terrain terrain, Height height)
{
    RecordBytes out;
    out.u32(id).u32(has_objects ? 1 : 0);
    for (unsigned i = 0; i < 81; ++i) out.u16(terrain(i));
    for (unsigned i = 0; i < 81; ++i) out.u8(height(i));
    return out.u8(0);
}

inline std::string landblock_record(std::uint32_t id, unsigned height)
{
    return landblock_record(id, false, [](unsigned) { return 0U; }, [height](unsigned) { return height; });
}

}  // namespace fernhollow::tests
