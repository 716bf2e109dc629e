/*
 * Turns a texture record into a checked header and then into pixels of 8 bits a channel, or into
 * the bytes of a JPEG file. A table of formats drives both halves: read_header() uses it to work
 * out how long the pixel data must be, and data_of() uses it to repeat that check before anything
 * is decoded. The decoders do no length checks of their own on the data, so they rely on data_of()
 * having passed and on the output being sized beforehand. Colours come out in the order red,
 * green, blue, alpha, whatever order they are stored in.
 */
#include "contents/content_reader.hpp"
#include "contents/dxt.hpp"
#include "contents/jpeg_size.hpp"
#include "contents/rgb565.hpp"
#include "tools/counted.hpp"
#include "tools/without_throwing.hpp"

#include <fernhollow-tools/dat_contents.hpp>

#include <algorithm>
#include <array>
#include <string>

namespace fernhollow {
namespace {

// What each format is: its name, the bytes of a pixel (of a 4x4 block for DXT; none for JPEG, whose data
// is a whole file) and the channels it decodes to.
struct FormatFacts {
    DatTextureFormat format;
    std::string_view name;
    std::uint32_t pixel_bytes;
    // Not 0 only for the DXT formats, and it is what data_length() tests to choose between
    // counting blocks and counting pixels.
    std::uint32_t block_bytes;
    std::uint8_t channels;
    // The stored pixels are indices: the record then has a palette id after its pixel data, and
    // decoding needs that palette's colours.
    bool paletted;
};

using Format = DatTextureFormat;
// The paletted formats have 4 channels although they store 1 or 2 bytes a pixel, since each index
// becomes a whole palette colour. JPEG's zeros are never used to work out a length: both callers
// of data_length() set that format apart first.
constexpr std::array format_facts{
    FormatFacts{Format::R8G8B8, "R8G8B8", 3, 0, 3, false},
    FormatFacts{Format::A8R8G8B8, "A8R8G8B8", 4, 0, 4, false},
    FormatFacts{Format::R5G6B5, "R5G6B5", 2, 0, 3, false},
    FormatFacts{Format::A4R4G4B4, "A4R4G4B4", 2, 0, 4, false},
    FormatFacts{Format::A8, "A8", 1, 0, 1, false},
    FormatFacts{Format::P8, "P8", 1, 0, 4, true},
    FormatFacts{Format::Index16, "INDEX16", 2, 0, 4, true},
    FormatFacts{Format::LandscapeR8G8B8, "CUSTOM_LSCAPE_R8G8B8", 3, 0, 3, false},
    FormatFacts{Format::LandscapeAlpha, "CUSTOM_LSCAPE_ALPHA", 1, 0, 1, false},
    FormatFacts{Format::Jpeg, "CUSTOM_RAW_JPEG", 0, 0, 0, false},
    FormatFacts{Format::Dxt1, "DXT1", 0, dxt_block_bytes(DxtKind::Dxt1), 4, false},
    FormatFacts{Format::Dxt3, "DXT3", 0, dxt_block_bytes(DxtKind::Dxt3), 4, false},
    FormatFacts{Format::Dxt5, "DXT5", 0, dxt_block_bytes(DxtKind::Dxt5), 4, false},
};

// The table's entry for a format code as a record stores it, or null for a code not in the table.
// The entry is static, so the pointer stays good.
const FormatFacts* facts_of(std::uint32_t code)
{
    const auto* found = std::ranges::find(format_facts, code,
                                          [](const FormatFacts& f) { return static_cast<std::uint32_t>(f.format); });
    return found == format_facts.end() ? nullptr : found;
}

// The pixel data's length for a picture of this size: exact, in 64 bits, whatever the record claims.
std::uint64_t data_length(const FormatFacts& facts, std::uint32_t width, std::uint32_t height)
{
    // A block covers 4 x 4 pixels and a part block is stored whole, so each side is rounded up: 5
    // x 9 pixels take 2 x 3 blocks. Widening before the 3 is added keeps a side near the 32-bit
    // limit from wrapping to 0.
    if (facts.block_bytes != 0)
        return ((std::uint64_t{width} + 3) / 4) * ((std::uint64_t{height} + 3) / 4) * facts.block_bytes;
    // Sides that come from a header are below 2^31 and a pixel is at most 4 bytes, so the product
    // stays below 2^64.
    return std::uint64_t{width} * height * facts.pixel_bytes;
}

// A texture record's header read and checked, and where its pixel data lies.
std::expected<DatTextureInfo, DatFileFault> read_header(std::uint32_t id, std::span<const std::byte> record)
{
    ContentReader in{id, record};
    in.own_id();
    const auto category = in.u32("category");
    const auto width = in.i32("width");
    const auto height = in.i32("height");
    const auto code = in.u32("pixel format");
    const auto length = in.i32("pixel data's length");
    // The fields are judged only once all of them are known to have been read.
    if (!in.intact()) return in.fault();
    const auto* facts = facts_of(code);
    if (facts == nullptr) {
        in.damaged_its("pixel format " + std::to_string(code) + " is none known");
        return in.fault();
    }
    // This does not return yet: the JPEG branch takes 0 bytes instead of a negative length, and
    // the other branch leaves at its intact() check before the length is used.
    if (length < 0) in.damaged_its("pixel data's length is " + std::to_string(length));
    // The position must be noted here, after the last header field and before the data is taken,
    // as data_of() later cuts the pixel data from the record at this offset.
    DatTextureInfo info{id, category, facts->format, 0, 0, std::nullopt, facts->channels, in.position(), 0};
    std::span<const std::byte> data;
    // For a JPEG the record's own width and height are not used or checked: the size comes from
    // the JPEG's frame header.
    if (facts->format == Format::Jpeg) {
        data = in.take(static_cast<std::uint32_t>(std::max(length, 0)), "pixel data");
        if (in.intact()) {
            if (const auto size = jpeg_size(data)) {
                info.width = size->width;
                info.height = size->height;
            } else if (size.error() == JpegFault::NoStartMarker) {
                in.damaged_its("JPEG data does not begin with a JPEG's start marker (FF D8)");
            } else {
                in.damaged_its("JPEG data holds no frame header that gives the picture's size");
            }
        }
    } else {
        if (width <= 0) in.damaged_its("width is " + std::to_string(width));
        if (height <= 0) in.damaged_its("height is " + std::to_string(height));
        if (!in.intact()) return in.fault();
        info.width = static_cast<std::uint32_t>(width);
        info.height = static_cast<std::uint32_t>(height);
        // The stored length must match exactly, neither short nor long: 10 x 10 in R5G6B5 takes
        // 200 bytes, and 199 or 201 is damage. The length is known not to be negative by now, so
        // the casts keep its value.
        const auto wanted = data_length(*facts, info.width, info.height);
        if (wanted != static_cast<std::uint64_t>(length)) {
            in.damaged_it("holds " + counted_bytes(static_cast<std::uint32_t>(length)) + " of pixel data, where " +
                          std::to_string(width) + " x " + std::to_string(height) + " " + std::string{facts->name} +
                          " takes " + std::to_string(wanted));
        }
        data = in.take(static_cast<std::uint32_t>(length), "pixel data");
    }
    info.data_length = data.size();
    // The palette id lies after the pixel data, so it can be read only once the data has been
    // taken.
    if (facts->paletted) info.palette_id = in.u32("palette id");
    return in.ends_with(info);
}

std::uint8_t pixel_byte(std::span<const std::byte> data, std::size_t i)
{
    return std::to_integer<std::uint8_t>(data[i]);
}

// Two bytes, low one first: 34 12 gives 0x1234. The caller must make sure that byte i + 1 exists.
unsigned pixel_u16(std::span<const std::byte> data, std::size_t i)
{
    return std::to_integer<unsigned>(data[i]) | (std::to_integer<unsigned>(data[i + 1]) << 8U);
}

// Every pixel of a format of fixed size, through `colour`: the pixel's bytes to its channels.
template <std::size_t Channels, typename Colour>
void each_pixel(std::span<const std::byte> data, std::size_t pixel_bytes, std::vector<std::uint8_t>& values,
                Colour colour)
{
    // The number of pixels comes from the output, not from the data, so `values` must already have
    // its full size and `data` must hold `pixel_bytes` for each of those pixels.
    const std::size_t pixels = values.size() / Channels;
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::array<std::uint8_t, Channels> channels = colour(data.subspan(i * pixel_bytes, pixel_bytes));
        std::copy(channels.begin(), channels.end(), values.begin() + static_cast<std::ptrdiff_t>(i * Channels));
    }
}

// Decodes the formats that store a whole colour or alpha value in each pixel. Each lambda picks
// the stored bytes in the order the channels are wanted.
void decode_fixed(DatTextureFormat format, std::span<const std::byte> data, std::vector<std::uint8_t>& values)
{
    using Pixel = std::span<const std::byte>;  // one pixel's stored bytes
    switch (format) {
    case Format::R8G8B8:  // stored blue, green, red
        each_pixel<3>(data, 3, values,
                      [](Pixel p) { return std::array{pixel_byte(p, 2), pixel_byte(p, 1), pixel_byte(p, 0)}; });
        break;
    case Format::LandscapeR8G8B8:  // stored red, green, blue
        each_pixel<3>(data, 3, values,
                      [](Pixel p) { return std::array{pixel_byte(p, 0), pixel_byte(p, 1), pixel_byte(p, 2)}; });
        break;
    // Read as a little-endian number the alpha is the top byte, so in memory the order is blue,
    // green, red, alpha.
    case Format::A8R8G8B8:
        each_pixel<4>(data, 4, values, [](Pixel p) {
            return std::array{pixel_byte(p, 2), pixel_byte(p, 1), pixel_byte(p, 0), pixel_byte(p, 3)};
        });
        break;
    case Format::R5G6B5:
        each_pixel<3>(data, 2, values, [](Pixel p) { return rgb565(static_cast<std::uint16_t>(pixel_u16(p, 0))); });
        break;
    case Format::A4R4G4B4:
        each_pixel<4>(data, 2, values, [](Pixel p) {
            const unsigned v = pixel_u16(p, 0);
            // Multiplying by 17 repeats the four bits, so that 0 stays 0 and 15 becomes 255. The
            // pixel 0x8F31 gives red 255, green 51, blue 17 and alpha 136.
            const auto nibble = [v](unsigned shift) { return static_cast<std::uint8_t>(((v >> shift) & 0xFU) * 17U); };
            return std::array{nibble(8), nibble(4), nibble(0), nibble(12)};
        });
        break;
    case Format::A8:
    case Format::LandscapeAlpha:
        // One byte in, one value out: the output is as long as the data because these formats have
        // one byte a pixel and one channel.
        std::ranges::transform(data, values.begin(), [](std::byte b) { return std::to_integer<std::uint8_t>(b); });
        break;
    // Other formats leave `values` as it was. decode_texture() sends the paletted and DXT ones
    // elsewhere and refuses JPEG.
    default: break;
    }
}

// Each index through the palette; the texture's damage for the first index at or past its count.
std::expected<void, DatFileFault> decode_paletted(const DatTextureInfo& info, std::span<const std::byte> data,
                                                  std::span<const std::uint32_t> palette,
                                                  std::vector<std::uint8_t>& values)
{
    const bool wide = info.format == Format::Index16;
    const std::size_t pixels = values.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i) {
        // The pixel's number is scaled to a byte offset for 16-bit indices: pixel 3 starts at byte
        // 6.
        const std::size_t index = wide ? pixel_u16(data, 2 * i) : pixel_byte(data, i);
        // An empty palette fails here at the first pixel. The message turns the pixel's number
        // into a column and row: number 10 in a picture 4 wide is (2, 2). The width cannot be 0,
        // as there is a pixel to decode.
        if (index >= palette.size()) {
            return std::unexpected(DatFileFault::damaged(
                {info.id, DatDamage::Form::Its,
                 "pixel (" + std::to_string(i % info.width) + ", " + std::to_string(i / info.width) + ") is index " +
                     std::to_string(index) + " of palette " + hex_id(info.palette_id.value_or(0)) + ", which holds " +
                     std::to_string(palette.size()) + " colours"}));
        }
        // A palette colour has alpha in its top byte, so 0xFF102030 is written as 10 20 30 FF.
        const std::uint32_t argb = palette[index];
        const std::array rgba{static_cast<std::uint8_t>(argb >> 16U), static_cast<std::uint8_t>(argb >> 8U),
                              static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 24U)};
        std::ranges::copy(rgba, values.begin() + static_cast<std::ptrdiff_t>(i * 4));
    }
    return {};
}

// The pixel data `info` says the record holds: its length checked again against the record given, which
// the caller may have mixed up with another.
std::optional<std::span<const std::byte>> data_of(const DatTextureInfo& info, std::span<const std::byte> record)
{
    const auto* facts = facts_of(static_cast<std::uint32_t>(info.format));
    // The offset is compared first so that the subtraction cannot go below 0. Adding offset and
    // length instead could wrap and let a bad pair through.
    if (facts == nullptr || info.data_offset > record.size() || info.data_length > record.size() - info.data_offset)
        return std::nullopt;
    // The length must also fit the picture's size, since the decoders go by width and height and
    // would read past the data if the two disagreed.
    if (facts->format != Format::Jpeg && data_length(*facts, info.width, info.height) != info.data_length)
        return std::nullopt;
    return record.subspan(info.data_offset, info.data_length);
}

}  // namespace

std::string_view format_name(DatTextureFormat format)
{
    const auto* facts = facts_of(static_cast<std::uint32_t>(format));
    return facts == nullptr ? std::string_view{"unknown"} : facts->name;
}

// 0 for JPEG, which is not decoded here, and also for a format not in the table.
std::uint8_t decoded_channels(DatTextureFormat format)
{
    const auto* facts = facts_of(static_cast<std::uint32_t>(format));
    return facts == nullptr ? std::uint8_t{0} : facts->channels;
}

std::expected<DatTextureInfo, DatFileFault> read_texture_info(std::uint32_t id, std::span<const std::byte> record)
{
    return without_throwing(id, [&] { return read_header(id, record); });
}

// The result is a view into `record`, which must outlive it. It is empty when `info` does not fit
// the record.
std::span<const std::byte> texture_data(const DatTextureInfo& info, std::span<const std::byte> record)
{
    return data_of(info, record).value_or(std::span<const std::byte>{});
}

// The palette is used only for P8 and INDEX16, and other formats may be given an empty one.
std::expected<DatPixels, DatFileFault> decode_texture(const DatTextureInfo& info, std::span<const std::byte> record,
                                                      std::span<const std::uint32_t> palette)
{
    return without_throwing(info.id, [&]() -> std::expected<DatPixels, DatFileFault> {
        const auto data = data_of(info, record);
        if (!data || info.format == Format::Jpeg) {
            return std::unexpected(
                DatFileFault::damaged({info.id, DatDamage::Form::It,
                                       info.format == Format::Jpeg ? "is a JPEG file, not pixels"
                                                                   : "is not the record its header was read from"}));
        }
        DatPixels pixels{info.width, info.height, info.channels, {}};
        // The size is set before decoding because the decoders count their pixels by it. The first
        // factor is widened so that the product is not worked out in 32 bits.
        pixels.values.resize(std::size_t{info.width} * info.height * pixels.channels);
        switch (info.format) {
        case Format::P8:
        case Format::Index16:
            // On a bad index the pixels decoded so far are dropped with `pixels`, and only the
            // fault is returned.
            if (auto decoded = decode_paletted(info, *data, palette, pixels.values); !decoded) {
                return std::unexpected(std::move(decoded.error()));
            }
            break;
        case Format::Dxt1: decode_dxt(DxtKind::Dxt1, *data, info.width, info.height, pixels.values); break;
        case Format::Dxt3: decode_dxt(DxtKind::Dxt3, *data, info.width, info.height, pixels.values); break;
        case Format::Dxt5: decode_dxt(DxtKind::Dxt5, *data, info.width, info.height, pixels.values); break;
        default: decode_fixed(info.format, *data, pixels.values); break;
        }
        return pixels;
    });
}

std::expected<DatTexture, DatFileFault> read_texture(std::uint32_t id, std::span<const std::byte> record,
                                                     std::span<const std::uint32_t> palette)
{
    return without_throwing(id, [&]() -> std::expected<DatTexture, DatFileFault> {
        auto info = read_header(id, record);
        if (!info) return std::unexpected(std::move(info.error()));
        if (info->format == Format::Jpeg) {
            // The JPEG's bytes are copied out, so the texture does not depend on the record
            // afterwards.
            const auto jpeg = texture_data(*info, record);
            return DatTexture{*info, std::vector<std::byte>(jpeg.begin(), jpeg.end())};
        }
        // This checks the header against the record again, which costs little and keeps one way
        // into the decoders.
        auto pixels = decode_texture(*info, record, palette);
        if (!pixels) return std::unexpected(std::move(pixels.error()));
        return DatTexture{*info, std::move(*pixels)};
    });
}

}  // namespace fernhollow
