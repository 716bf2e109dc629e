#include <fernhollow-tools/dat_contents.hpp>

#include "support/content_records.hpp"

#include <doctest/doctest.h>

#include <array>
#include <cstdlib>
#include <map>
#include <string>
#include <variant>
#include <vector>

using namespace fernhollow;
using fernhollow::tests::RecordBytes;

namespace {

std::span<const std::byte> bytes_of(const std::string& record)
{
    return std::as_bytes(std::span{record});
}

DatPixels pixels_of(std::uint32_t format, std::int32_t width, std::int32_t height, const std::string& data)
{
    const auto record = tests::texture_record(0x06000001, format, width, height, data);
    auto texture = read_texture(0x06000001, bytes_of(record));
    REQUIRE_MESSAGE(texture, (texture ? "" : predicate(texture.error().error)));
    REQUIRE(std::holds_alternative<DatPixels>(texture->picture));
    return std::get<DatPixels>(texture->picture);
}

// The damage's text, as Corruption says it; and its file named, its error made from it.
template <typename Value>
std::string detail_of(const std::expected<Value, DatFileFault>& read)
{
    REQUIRE_FALSE(read);
    const auto& fault = read.error();
    const auto* damage = std::get_if<DatError::Corruption>(&fault.error.value);
    REQUIRE_MESSAGE(damage, predicate(fault.error));
    REQUIRE(fault.damage);
    CHECK(fault.damage->file_id == fault.file_id);
    CHECK(fault.damage->text() == damage->detail);
    return damage->detail;
}

std::string raw(std::initializer_list<unsigned> bytes)
{
    RecordBytes out;
    for (const auto b : bytes) out.u8(b);
    return out;
}

}  // namespace

TEST_CASE("textures of fixed size: each pixel's channels as worked out by hand from its stored bytes")
{
    struct Row {
        std::uint32_t format;
        std::string data;  // two pixels, one row
        std::uint8_t channels;
        std::vector<std::uint8_t> values;
    };
    const std::vector<Row> table{
        // stored blue, green, red: shown red, green, blue
        {20, raw({0x10, 0x20, 0x30, 0xFF, 0x00, 0x00}), 3, {0x30, 0x20, 0x10, 0x00, 0x00, 0xFF}},
        // stored red, green, blue, not swapped
        {243, raw({0x10, 0x20, 0x30, 0xFF, 0x00, 0x00}), 3, {0x10, 0x20, 0x30, 0xFF, 0x00, 0x00}},
        // alpha as stored, 0 kept 0
        {21, raw({1, 2, 3, 4, 5, 6, 7, 0}), 4, {3, 2, 1, 4, 7, 6, 5, 0}},
        // white reaches 255; 0x8410 is 16, 32, 16 of 31, 63, 31: 132, 130, 132
        {23, raw({0xFF, 0xFF, 0x10, 0x84}), 3, {255, 255, 255, 132, 130, 132}},
        // each nibble x 17: 0x1234 is alpha 17, red 34, green 51, blue 68
        {26, raw({0x34, 0x12, 0xFF, 0xF0}), 4, {34, 51, 68, 17, 0, 255, 255, 255}},
        // one channel: grey, the values as stored
        {28, raw({0, 200}), 1, {0, 200}},
        {244, raw({255, 7}), 1, {255, 7}},
    };
    for (const auto& row : table) {
        CAPTURE(row.format);
        const auto pixels = pixels_of(row.format, 2, 1, row.data);
        CHECK(pixels.width == 2);
        CHECK(pixels.height == 1);
        CHECK(pixels.channels == row.channels);
        CHECK(pixels.values == row.values);
    }
}

TEST_CASE("paletted textures take colour and alpha from the palette the caller finds, and no index past it")
{
    const DatPalette palette{0x04000007, {0xFF102030, 0x00405060, 0x80FFFFFF}};
    const auto& palettes = palette.colours;
    const auto p8 = tests::texture_record(0x06000001, 41, 3, 1, raw({1, 0, 2}), 0x04000007);
    const auto texture = read_texture(0x06000001, bytes_of(p8), palettes);
    REQUIRE(texture);
    CHECK(texture->info.palette_id == 0x04000007);
    CHECK(std::get<DatPixels>(texture->picture).values ==
          std::vector<std::uint8_t>{0x40, 0x50, 0x60, 0x00, 0x10, 0x20, 0x30, 0xFF, 0xFF, 0xFF, 0xFF, 0x80});

    const auto index16 = tests::texture_record(0x06000002, 101, 2, 1, raw({2, 0, 0, 0}), 0x04000007);
    CHECK(std::get<DatPixels>(read_texture(0x06000002, bytes_of(index16), palettes)->picture).values ==
          std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0x80, 0x10, 0x20, 0x30, 0xFF});

    // An index at the count; one far past it in 16 bits.
    const auto at_count = tests::texture_record(0x06000001, 41, 2, 2, raw({0, 1, 2, 3}), 0x04000007);
    CHECK(detail_of(read_texture(0x06000001, bytes_of(at_count), palettes)) ==
          "file 0x06000001's pixel (1, 1) is index 3 of palette 0x04000007, which holds 3 colours");
    const auto far = tests::texture_record(0x06000002, 101, 1, 1, raw({0x01, 0x01}), 0x04000007);
    CHECK(detail_of(read_texture(0x06000002, bytes_of(far), palettes)).find("index 257 of") != std::string::npos);

    // No colours given: every index is past them; the header alone reads, naming the palette to look for.
    const auto elsewhere = tests::texture_record(0x06000003, 41, 1, 1, raw({0}), 0x0400007E);
    CHECK(detail_of(read_texture(0x06000003, bytes_of(elsewhere))) ==
          "file 0x06000003's pixel (0, 0) is index 0 of palette 0x0400007E, which holds 0 colours");
    CHECK(read_texture_info(0x06000003, bytes_of(elsewhere))->palette_id == 0x0400007E);
    // Other formats have no palette id, and a palette given changes nothing.
    const auto plain = tests::texture_record(0x06000004, 28, 1, 1, raw({9}));
    CHECK(read_texture(0x06000004, bytes_of(plain), palettes) == read_texture(0x06000004, bytes_of(plain)));
    CHECK_FALSE(read_texture_info(0x06000004, bytes_of(plain))->palette_id);

    // The header read once, the pixels decoded from it: the same pixels, the record's data where it lies.
    const auto info = read_texture_info(0x06000001, bytes_of(p8));
    REQUIRE(info);
    CHECK(info->channels == 4);
    CHECK(info->data_offset == 24);
    CHECK(info->data_length == 3);
    CHECK(decode_texture(*info, bytes_of(p8), palettes).value() == std::get<DatPixels>(texture->picture));
    // A record that is not the one its header was read from is refused, never read past; so is a header of
    // no format the reader knows.
    CHECK(detail_of(decode_texture(*info, bytes_of(p8.substr(0, 25)), palettes)) ==
          "file 0x06000001 is not the record its header was read from");
    auto unknown = *info;
    unknown.format = static_cast<DatTextureFormat>(22);
    CHECK(detail_of(decode_texture(unknown, bytes_of(p8), palettes)) ==
          "file 0x06000001 is not the record its header was read from");
}

TEST_CASE("DXT blocks decode as graphics cards decode them, within 1 a channel")
{
    const auto near = [](const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want) {
        REQUIRE(got.size() == want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            CAPTURE(i);
            CAPTURE(int{got[i]});
            CHECK(std::abs(int{got[i]} - int{want[i]}) <= 1);
        }
    };
    // c0 red (0xF800), c1 blue (0x001F); the first row's pixels take indices 0, 1, 2, 3 (0xE4).
    const auto red_blue = raw({0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0});
    const auto blue_red = raw({0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0});
    // c0 > c1: four colours, the thirds between them.
    near(pixels_of(0x31545844, 4, 1, red_blue).values,
         {255, 0, 0, 255, 0, 0, 255, 255, 170, 0, 85, 255, 85, 0, 170, 255});
    // c0 <= c1 in DXT1: the half between them, then transparent black.
    near(pixels_of(0x31545844, 4, 1, blue_red).values, {0, 0, 255, 255, 255, 0, 0, 255, 128, 0, 128, 255, 0, 0, 0, 0});
    // DXT3: 4-bit alphas x 17 (pixels 0-3: 0, 15, 8, 1); its colours always four, whatever c0 and c1.
    const auto dxt3 = raw({0xF0, 0x18, 0, 0, 0, 0, 0, 0}) + blue_red;
    near(pixels_of(0x33545844, 4, 1, dxt3).values, {0, 0, 255, 0, 255, 0, 0, 255, 85, 0, 170, 136, 170, 0, 85, 17});
    // DXT5, a0 > a1: sevenths; pixels 0-3 take alpha indices 0, 1, 2, 7 (bits 0 | 1<<3 | 2<<6 | 7<<9).
    const auto dxt5_sevenths = raw({255, 0, 0x88, 0x0E, 0, 0, 0, 0}) + red_blue;
    near(pixels_of(0x35545844, 4, 1, dxt5_sevenths).values,
         {255, 0, 0, 255, 0, 0, 255, 0, 170, 0, 85, 219, 85, 0, 170, 36});
    // DXT5, a0 <= a1: fifths, then 0 and 255 (indices 2, 5, 6, 7).
    const auto dxt5_fifths = raw({0, 255, 0xAA, 0x0F, 0, 0, 0, 0}) + red_blue;
    near(pixels_of(0x35545844, 4, 1, dxt5_fifths).values,
         {255, 0, 0, 51, 0, 0, 255, 204, 170, 0, 85, 0, 85, 0, 170, 255});

    // 5 x 5: 2 x 2 blocks, the top-left part of the last ones. Pixel (4, 4) is block 3's pixel 0.
    std::string blocks;
    for (const unsigned colour : {0x0000U, 0x001FU, 0x07E0U, 0xF800U}) {
        blocks += RecordBytes{}.u16(colour).u16(colour).u32(0).str();
    }
    const auto five = pixels_of(0x31545844, 5, 5, blocks);
    const auto at = [&](std::size_t x, std::size_t y) {
        return std::vector<std::uint8_t>(five.values.begin() + static_cast<std::ptrdiff_t>((y * 5 + x) * 4),
                                         five.values.begin() + static_cast<std::ptrdiff_t>((y * 5 + x) * 4 + 4));
    };
    CHECK(at(3, 3) == std::vector<std::uint8_t>{0, 0, 0, 255});
    CHECK(at(4, 0) == std::vector<std::uint8_t>{0, 0, 255, 255});
    CHECK(at(0, 4) == std::vector<std::uint8_t>{0, 255, 0, 255});
    CHECK(at(4, 4) == std::vector<std::uint8_t>{255, 0, 0, 255});
}

TEST_CASE("DXT: every pixel of a 4 x 4 block, its index and its alpha by its own place")
{
    // Yellow (R5G6B5 0xFFE0: 255, 255, 0) and blue (0x001F); the indices of rows 0 to 3 (bytes E4, 1B, 4E, B1)
    // run 0 1 2 3, 3 2 1 0, 2 3 0 1 and 1 0 3 2, so that each pixel has one of its own.
    const auto yellow_blue = raw({0xE0, 0xFF, 0x1F, 0x00, 0xE4, 0x1B, 0x4E, 0xB1});
    const auto blue_yellow = raw({0x1F, 0x00, 0xE0, 0xFF, 0xE4, 0x1B, 0x4E, 0xB1});
    const std::array<std::array<unsigned, 4>, 4> index{{{0, 1, 2, 3}, {3, 2, 1, 0}, {2, 3, 0, 1}, {1, 0, 3, 2}}};
    using Colours = std::array<std::array<unsigned, 3>, 4>;
    // c0 > c1, or always in DXT3 and DXT5: c0, c1, then (2 c0 + c1) / 3 and (c0 + 2 c1) / 3, exact here.
    const Colours four{{{255, 255, 0}, {0, 0, 255}, {170, 170, 85}, {85, 85, 170}}};
    const Colours four_reversed{{{0, 0, 255}, {255, 255, 0}, {85, 85, 170}, {170, 170, 85}}};
    // DXT1 with c0 <= c1: c0, c1, their half (127.5: 127 or 128), then transparent black.
    const Colours three{{{0, 0, 255}, {255, 255, 0}, {128, 128, 128}, {0, 0, 0}}};
    const auto check = [&](std::uint32_t format, const std::string& block, const Colours& colours,
                           const std::array<unsigned, 16>& alpha) {
        const auto pixels = pixels_of(format, 4, 4, block);
        for (unsigned y = 0; y < 4; ++y) {
            for (unsigned x = 0; x < 4; ++x) {
                CAPTURE(x);
                CAPTURE(y);
                const auto at = ((y * 4) + x) * 4;
                const auto& want = colours.at(index.at(y).at(x));
                for (unsigned c = 0; c < 3; ++c) CHECK(std::abs(int{pixels.values[at + c]} - int(want.at(c))) <= 1);
                CHECK(pixels.values[at + 3] == alpha.at((y * 4) + x));
            }
        }
    };
    std::array<unsigned, 16> opaque{};
    opaque.fill(255);
    check(0x31545844, yellow_blue, four, opaque);
    std::array<unsigned, 16> three_alpha{};  // index 3 is transparent
    for (unsigned i = 0; i < 16; ++i) three_alpha.at(i) = index.at(i / 4).at(i % 4) == 3 ? 0 : 255;
    check(0x31545844, blue_yellow, three, three_alpha);
    // DXT3: pixel i's 4-bit alpha is i, x 17; its colours four whatever c0 and c1.
    std::array<unsigned, 16> ramp{};
    for (unsigned i = 0; i < 16; ++i) ramp.at(i) = i * 17;
    check(0x33545844, raw({0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}) + blue_yellow, four_reversed, ramp);
    // DXT5: pixel i takes alpha index i % 8 (48 bits: 88 C6 FA, twice).
    const auto dxt5 = [&](unsigned a0, unsigned a1, const std::array<unsigned, 8>& table) {
        std::array<unsigned, 16> alpha{};
        for (unsigned i = 0; i < 16; ++i) alpha.at(i) = table.at(i % 8);
        CAPTURE(a0);
        CAPTURE(a1);
        check(0x35545844, raw({a0, a1, 0x88, 0xC6, 0xFA, 0x88, 0xC6, 0xFA}) + blue_yellow, four_reversed, alpha);
    };
    dxt5(210, 70, {210, 70, 190, 170, 150, 130, 110, 90});   // a0 > a1: sevenths
    dxt5(40, 240, {40, 240, 80, 120, 160, 200, 0, 255});     // a0 < a1: fifths, then 0 and 255
    dxt5(100, 100, {100, 100, 100, 100, 100, 100, 0, 255});  // a0 == a1: fifths too
}

TEST_CASE("a JPEG texture is its bytes unchanged, its size the JPEG's own")
{
    const auto jpeg = tests::jpeg_header(32, 16);
    const auto record = tests::texture_record(0x06000005, 500, 0, 0, jpeg);
    const auto texture = read_texture(0x06000005, bytes_of(record));
    REQUIRE(texture);
    CHECK(texture->info.width == 32);
    CHECK(texture->info.height == 16);
    CHECK(texture->info.format == DatTextureFormat::Jpeg);
    const auto& kept = std::get<std::vector<std::byte>>(texture->picture);
    CHECK(std::string(reinterpret_cast<const char*>(kept.data()), kept.size()) == jpeg);
    CHECK(format_name(texture->info.format) == "CUSTOM_RAW_JPEG");
    const auto file = texture_data(texture->info, bytes_of(record));
    CHECK(std::string(reinterpret_cast<const char*>(file.data()), file.size()) == jpeg);
    CHECK(texture->info.channels == 0);

    // A Huffman table of 16 x 255 codes before the frame header: no table is built to read a size.
    const auto huge_table = RecordBytes{}
                                .u8(0xFF)
                                .u8(0xC4)
                                .u8(0x10)
                                .u8(0x03)
                                .u8(0x00)
                                .raw(std::string(16, '\xFF'))
                                .raw(std::string(4080, '\x01'))
                                .str();
    const auto hostile = jpeg.substr(0, 2) + huge_table + jpeg.substr(2);
    const auto sized = read_texture_info(0x06000005, bytes_of(tests::texture_record(0x06000005, 500, 0, 0, hostile)));
    REQUIRE(sized);
    CHECK(sized->width == 32);

    // Every process's frame header gives the size: baseline, extended, progressive and lossless, Huffman or
    // arithmetic coded, sequential or hierarchical. DHT (C4), JPG (C8) and DAC (CC) share their range and are
    // none; a frame that leaves its height to a later DNL segment gives no size here.
    const auto with_frame = [](unsigned marker, unsigned width, unsigned height) {
        return RecordBytes{}
            .u8(0xFF)
            .u8(0xD8)
            .u8(0xFF)
            .u8(marker)
            .u8(0)
            .u8(11)
            .u8(8)
            .u8(height >> 8U)
            .u8(height)
            .u8(width >> 8U)
            .u8(width)
            .u8(1)
            .u8(1)
            .u8(0x11)
            .u8(0)
            .u8(0xFF)
            .u8(0xD9)
            .str();
    };
    for (unsigned marker = 0xC0; marker <= 0xCF; ++marker) {
        CAPTURE(marker);
        const auto info = read_texture_info(
            0x06000005, bytes_of(tests::texture_record(0x06000005, 500, 0, 0, with_frame(marker, 9, 7))));
        if (marker == 0xC4 || marker == 0xC8 || marker == 0xCC) {
            CHECK(detail_of(info) == "file 0x06000005's JPEG data holds no frame header that gives the picture's size");
        } else {
            REQUIRE(info);
            CHECK(info->width == 9);
            CHECK(info->height == 7);
        }
    }
    CHECK_FALSE(
        read_texture_info(0x06000005, bytes_of(tests::texture_record(0x06000005, 500, 0, 0, with_frame(0xC3, 9, 0)))));
    // A segment of no bytes before the frame; a frame header of exactly the fields a size needs, and one a
    // byte short of them, whose next segment's bytes are no size of its; one that runs past the file.
    const auto jpeg_of = [](const std::string& segments) {
        return RecordBytes{}.u8(0xFF).u8(0xD8).raw(segments).u8(0xFF).u8(0xD9).str();
    };
    const auto sized_as = [&](const std::string& jpeg_file) {
        return read_texture_info(0x06000005, bytes_of(tests::texture_record(0x06000005, 500, 0, 0, jpeg_file)));
    };
    const auto empty_app = RecordBytes{}.u8(0xFF).u8(0xE1).u8(0).u8(2).str();
    const auto exact_frame = RecordBytes{}.u8(0xFF).u8(0xC0).u8(0).u8(8).u8(8).u16(0x0700).u16(0x0900).u8(1).str();
    const auto exact = sized_as(jpeg_of(empty_app + exact_frame));
    REQUIRE(exact);
    CHECK(exact->width == 9);
    CHECK(exact->height == 7);
    const auto short_frame = RecordBytes{}.u8(0xFF).u8(0xC0).u8(0).u8(7).u8(8).u16(0x0700).u8(0).str();
    CHECK_FALSE(sized_as(jpeg_of(short_frame + exact_frame)));
    const auto past_end = RecordBytes{}.u8(0xFF).u8(0xC0).u8(0).u8(40).u8(8).u16(0x0700).u16(0x0900).u8(1).str();
    CHECK_FALSE(sized_as(RecordBytes{}.u8(0xFF).u8(0xD8).raw(past_end).str()));
    // The start marker alone: a JPEG, with no frame header.
    CHECK(detail_of(sized_as(RecordBytes{}.u8(0xFF).u8(0xD8).str())) ==
          "file 0x06000005's JPEG data holds no frame header that gives the picture's size");
    // 300 x 513: both bytes of each side read, high byte first.
    const auto wide = read_texture_info(
        0x06000005, bytes_of(tests::texture_record(0x06000005, 500, 0, 0, with_frame(0xC9, 300, 513))));
    REQUIRE(wide);
    CHECK(wide->width == 300);
    CHECK(wide->height == 513);
}

TEST_CASE("a texture record that lies is damaged, named, and costs nothing it does not hold")
{
    const auto id = 0x06000001U;
    const auto six = std::string(6, '\0');
    struct Row {
        const char* what;
        std::string record;
        std::string detail;
    };
    const std::vector<Row> table{
        {"another file's id", tests::texture_record(0x06000002, 20, 1, 2, six),
         "file 0x06000001 says it is file 0x06000002"},
        {"width 0", tests::texture_record(id, 20, 0, 2, six), "file 0x06000001's width is 0"},
        {"height below 0", tests::texture_record(id, 20, 1, -2, six), "file 0x06000001's height is -2"},
        {"height 0", tests::texture_record(id, 20, 1, 0, six), "file 0x06000001's height is 0"},
        {"length not the product", tests::texture_record(id, 20, 2, 2, six),
         "file 0x06000001 holds 6 bytes of pixel data, where 2 x 2 R8G8B8 takes 12"},
        {"a DXT length not the blocks'", tests::texture_record(id, 0x31545844, 5, 4, std::string(8, '\0')),
         "file 0x06000001 holds 8 bytes of pixel data, where 5 x 4 DXT1 takes 16"},
        {"a huge picture claiming 4 bytes", tests::texture_record(id, 21, 65535, 65535, std::string(4, '\0')),
         "file 0x06000001 holds 4 bytes of pixel data, where 65535 x 65535 A8R8G8B8 takes 17179344900"},
        {"a format none knows", tests::texture_record(id, 22, 1, 1, "ab"),
         "file 0x06000001's pixel format 22 is none known"},
        {"bytes past the end", tests::texture_record(id, 20, 1, 2, six) + "pal!",
         "file 0x06000001 goes on for 4 bytes past its layout's end"},
        {"the palette id missing", tests::texture_record(id, 41, 1, 1, "x").substr(0, 25),
         "file 0x06000001 ends at byte 25, inside its palette id"},
        {"the data running past the end", tests::texture_record(id, 20, 1, 2, six).substr(0, 28),
         "file 0x06000001 ends at byte 28, inside its pixel data"},
        {"a header cut short", tests::texture_record(id, 20, 1, 2, six).substr(0, 10),
         "file 0x06000001 ends at byte 10, inside its width"},
        {"a JPEG without its start marker", tests::texture_record(id, 500, 0, 0, tests::jpeg_header(8, 8).substr(2)),
         "file 0x06000001's JPEG data does not begin with a JPEG's start marker (FF D8)"},
        {"a JPEG with no frame header", tests::texture_record(id, 500, 8, 8, raw({0xFF, 0xD8, 0xFF, 0xD9})),
         "file 0x06000001's JPEG data holds no frame header that gives the picture's size"},
        {"a JPEG of 0 x 0", tests::texture_record(id, 500, 8, 8, tests::jpeg_header(0, 0)),
         "file 0x06000001's JPEG data holds no frame header that gives the picture's size"},
        {"a negative length", RecordBytes{}.u32(id).u32(0).u32(1).u32(1).u32(500).u32(0xFFFFFFF0).str(),
         "file 0x06000001's pixel data's length is -16"},
    };
    for (const auto& row : table) {
        CAPTURE(row.what);
        CHECK(detail_of(read_texture(id, bytes_of(row.record))) == row.detail);
        CHECK(detail_of(read_texture_info(id, bytes_of(row.record))) == row.detail);
    }
}

TEST_CASE("palettes, surfaces and surface textures: counts checked before they cost memory")
{
    const auto palette = tests::palette_record(0x04000001, {0xFF000000, 0x12345678});
    CHECK(read_palette(0x04000001, bytes_of(palette)).value() == DatPalette{0x04000001, {0xFF000000, 0x12345678}});
    CHECK(detail_of(read_palette(0x04000001, bytes_of(palette + "x"))) ==
          "file 0x04000001 goes on for 1 byte past its layout's end");
    const auto claims_all = RecordBytes{}.u32(0x04000001).u32(0xFFFFFFFF).u32(0).str();
    CHECK(detail_of(read_palette(0x04000001, bytes_of(claims_all))) ==
          "file 0x04000001 counts 4294967295 colours, which would take 17179869180 bytes where 4 are left");
    CHECK(detail_of(read_palette(0x04000001, bytes_of(RecordBytes{}.u32(0x04000001).u32(1).u8(0).str()))) ==
          "file 0x04000001 counts 1 colour, which would take 4 bytes where 1 is left");

    const auto surface_texture =
        RecordBytes{}.u32(0x05000001).u32(7).u8(2).u32(2).u32(0x06000010).u32(0x06000011).str();
    CHECK(read_surface_texture(0x05000001, bytes_of(surface_texture)).value() ==
          DatSurfaceTexture{0x05000001, 7, 2, {0x06000010, 0x06000011}});
    const auto too_many = RecordBytes{}.u32(0x05000001).u32(7).u8(2).u32(3).u32(0x06000010).str();
    CHECK_FALSE(read_surface_texture(0x05000001, bytes_of(too_many)));

    const auto picture = RecordBytes{}.u32(0x4).u32(0x05000001).u32(0x04000001).u32(0).u32(0x3F800000).u32(0).str();
    const auto read = read_surface(0x08000001, bytes_of(picture));
    REQUIRE(read);
    CHECK(read->picture == DatSurface::Picture{0x05000001, 0x04000001});
    CHECK(read->luminosity == 1.0F);
    const auto colour = RecordBytes{}.u32(0x1).u32(0xFF00FF00).u32(0).u32(0).u32(0).str();
    CHECK(read_surface(0x08000002, bytes_of(colour))->colour == 0xFF00FF00);
    CHECK_FALSE(read_surface(0x08000002, bytes_of(colour))->picture);
    // A colour surface read as a picture's layout ends early; a picture's as a colour's goes on.
    CHECK_FALSE(read_surface(0x08000002, bytes_of(RecordBytes{}.u32(0x2).raw(colour.substr(4)).str())));
    CHECK_FALSE(read_surface(0x08000002, bytes_of(RecordBytes{}.u32(0x1).raw(picture.substr(4)).str())));
}

TEST_CASE("sounds: a WAV file of the record's own format, an MP3 as its stream, and every length checked")
{
    const tests::SoundFormatFields pcm{};
    const auto header = tests::sound_header(pcm);
    const auto record = tests::sound_record(0x0A000001, header, "abc");
    const auto sound = read_sound(0x0A000001, bytes_of(record));
    REQUIRE(sound);
    CHECK(sound->format == DatSoundFormat{1, 1, 22050, 44100, 2, 16});
    REQUIRE(sound->seconds);
    CHECK(*sound->seconds == doctest::Approx(3.0 / 44100));
    CHECK_FALSE(sound->mp3());
    // RIFF's length: "WAVE", the fmt chunk (8 + 18), the data chunk (8 + 3 and a pad byte).
    const auto wav = RecordBytes{}
                         .raw("RIFF")
                         .u32(4 + 26 + 12)
                         .raw("WAVE")
                         .raw("fmt ")
                         .u32(18)
                         .raw(header)
                         .raw("data")
                         .u32(3)
                         .raw("abc")
                         .u8(0)
                         .str();
    CHECK(std::string(reinterpret_cast<const char*>(sound->file.data()), sound->file.size()) == wav);

    const tests::SoundFormatFields mp3{
        .tag = 0x55, .channels = 2, .rate = 44100, .bytes_per_second = 16000, .block_align = 1, .bits = 0};
    const auto stream = std::string("\xFF\xFB\x90\x00 frames", 11);
    const auto mp3_record =
        tests::sound_record(0x0A000002, tests::sound_header(mp3, true, 12, std::string(12, 'x')), stream);
    const auto mp3_sound = read_sound(0x0A000002, bytes_of(mp3_record));
    REQUIRE(mp3_sound);
    CHECK(mp3_sound->mp3());
    CHECK(std::string(reinterpret_cast<const char*>(mp3_sound->file.data()), mp3_sound->file.size()) == stream);

    struct Row {
        const char* what;
        std::string record;
        std::string detail;
    };
    const std::vector<Row> table{
        {"a header of 12 bytes", tests::sound_record(0x0A000001, header.substr(0, 12), "abc"),
         "file 0x0A000001's format header is 12 bytes, fewer than 16"},
        {"a header past the record", RecordBytes{}.u32(0x0A000001).u32(400).u32(0).raw(header).str(),
         "file 0x0A000001's format header of 400 bytes runs past its end, 18 bytes on"},
        {"samples past the record", tests::sound_record(0x0A000001, header, "abc").substr(0, 31),
         "file 0x0A000001 ends at byte 31, inside its samples"},
        {"an extra length past the header",
         tests::sound_record(0x0A000001, tests::sound_header(pcm, true, 4, "ab"), ""),
         "file 0x0A000001's format says 4 bytes follow it, where its header holds 2"},
        {"an extra length in a header of 18 bytes, none after it",
         tests::sound_record(0x0A000001, tests::sound_header(pcm, true, 1), ""),
         "file 0x0A000001's format says 1 byte follows it, where its header holds 0"},
        {"bytes past the end", record + "z", "file 0x0A000001 goes on for 1 byte past its layout's end"},
        {"another id", tests::sound_record(0x0A000009, header, "abc"), "file 0x0A000001 says it is file 0x0A000009"},
    };
    for (const auto& row : table) {
        CAPTURE(row.what);
        CHECK(detail_of(read_sound(0x0A000001, bytes_of(row.record))) == row.detail);
    }
    // A format of 0 bytes a second is a sound whose length is not known.
    const auto unknown = read_sound(
        0x0A000001, bytes_of(tests::sound_record(0x0A000001, tests::sound_header({.bytes_per_second = 0}), "abc")));
    REQUIRE(unknown);
    CHECK_FALSE(unknown->seconds);
    // A header of exactly 16 bytes has no extra length, and is a sound.
    CHECK(read_sound(0x0A000001, bytes_of(tests::sound_record(0x0A000001, tests::sound_header(pcm, false), "ab"))));
}

TEST_CASE("landblocks, their infos and EnvCells: by vertex, an empty landblock no land, every id checked")
{
    const auto record =
        tests::landblock_record(0x9AB1FFFF, true, [](unsigned i) { return i * 4; }, [](unsigned i) { return 255 - i; });
    REQUIRE(record.size() == 252);
    const auto landblock = read_landblock(0x9AB1FFFF, bytes_of(record));
    REQUIRE(landblock);
    REQUIRE(landblock->has_value());
    CHECK((*landblock)->has_objects);
    CHECK((*landblock)->heights[0] == 255);
    CHECK((*landblock)->heights[80] == 175);
    CHECK((*landblock)->terrain[40] == 160);
    const auto empty = read_landblock(0x9AB1FFFF, {});
    REQUIRE(empty);
    CHECK_FALSE(empty->has_value());
    CHECK(detail_of(read_landblock(0x9AB1FFFF, bytes_of(record.substr(0, 251)))) ==
          "file 0x9AB1FFFF ends at byte 251, inside its pad byte");
    CHECK_FALSE(read_landblock(0x9AB1FFFF, bytes_of(record + '\0')));
    CHECK(detail_of(read_landblock(0x9AB2FFFF, bytes_of(record))) == "file 0x9AB2FFFF says it is file 0x9AB1FFFF");

    const auto info = RecordBytes{}.u32(0x1455FFFE).u32(5).raw("what stands on it").str();
    REQUIRE(read_landblock_info(0x1455FFFE, bytes_of(info)));
    CHECK(read_landblock_info(0x1455FFFE, bytes_of(info))->first_cell() == 0x14550100);
    CHECK(read_landblock_info(0x1455FFFE, bytes_of(info))->cell_count == 5);
    CHECK_FALSE(read_landblock_info(0x1455FFFE, bytes_of(RecordBytes{}.u32(0x1455FFFE).u32(0xFEFF).str())));
    CHECK_FALSE(read_landblock_info(0x1455FFFE, bytes_of(info.substr(0, 7))));

    const auto cell = RecordBytes{}.u32(0x14550100).u32(3).u32(0x14550100).u8(4).u8(2).u16(300).str();
    CHECK(read_env_cell_header(0x14550100, bytes_of(cell)).value() == DatEnvCellHeader{0x14550100, 3, 4, 2, 300});
    const auto twice_otherwise = RecordBytes{}.u32(0x14550100).u32(3).u32(0x14550101).u8(4).u8(2).u16(300).str();
    CHECK(detail_of(read_env_cell_header(0x14550100, bytes_of(twice_otherwise))) ==
          "file 0x14550100 gives its id again as 0x14550101");
}
