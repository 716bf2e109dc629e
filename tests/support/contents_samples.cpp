#include "support/contents_samples.hpp"

#include "support/content_records.hpp"

namespace fernhollow::tests {
namespace {

std::string bytes_of(std::initializer_list<unsigned> values)
{
    RecordBytes out;
    for (const auto v : values) out.u8(v);
    return out;
}

}  // namespace

DatArchiveSpec textures_sample_spec()
{
    namespace s = contents_sample;
    DatArchiveSpec spec;
    const auto add = [&](std::uint32_t id, std::string record, bool compressed = false) {
        spec.files.push_back({id, std::move(record), compressed});
    };
    add(s::palette, palette_record(s::palette, {0xFF000000, 0xFFFFFFFF, 0x80FF0000, 0x0000FF00}));
    add(s::portal_only_palette, palette_record(s::portal_only_palette, {0xFF0000FF, 0xFFFFFF00}));
    add(0x05000001, RecordBytes{}.u32(0x05000001).u32(0).u8(2).u32(1).u32(s::p8_texture));
    add(s::p8_texture, texture_record(s::p8_texture, 41, 4, 2, bytes_of({0, 1, 2, 3, 3, 2, 1, 0}), s::palette), true);
    add(s::r8g8b8_texture,
        texture_record(s::r8g8b8_texture, 20, 2, 2, bytes_of({0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255})));
    add(0x06000003, texture_record(0x06000003, 23, 2, 1, bytes_of({0xFF, 0xFF, 0x1F, 0x00})));
    add(0x06000004, texture_record(0x06000004, 21, 2, 1, bytes_of({1, 2, 3, 0, 4, 5, 6, 255})));
    add(0x06000005, texture_record(0x06000005, 26, 2, 1, bytes_of({0x34, 0x12, 0xFF, 0xFF})));
    add(0x06000006, texture_record(0x06000006, 28, 2, 1, bytes_of({0, 200})));
    add(0x06000007, texture_record(0x06000007, 243, 1, 1, bytes_of({10, 20, 30})));
    add(0x06000008, texture_record(0x06000008, 244, 1, 1, bytes_of({77})));
    add(s::dxt1_texture,
        texture_record(s::dxt1_texture, 0x31545844, 4, 4, bytes_of({0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4})));
    add(0x0600000A, texture_record(0x0600000A, 0x33545844, 4, 4,
                                   bytes_of({0xF0, 0x18, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0})));
    add(0x0600000B,
        texture_record(0x0600000B, 0x35545844, 8, 4,
                       bytes_of({255, 0,   0x88, 0x0E, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0,
                                 0,   255, 0xAA, 0x0F, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0})));
    add(s::jpeg_texture, texture_record(s::jpeg_texture, 500, 0, 0, jpeg_header(32, 16)));
    add(0x0600000D, texture_record(0x0600000D, 101, 2, 1, bytes_of({1, 0, 3, 0}), s::palette));
    add(s::surface, RecordBytes{}.u32(0x2).u32(0x05000001).u32(s::palette).u32(0).u32(0).u32(0x3F800000));
    std::string samples;
    for (unsigned i = 0; i < 4000; ++i) samples += static_cast<char>(128 + ((i % 40) < 20 ? 60 : -60));
    add(s::pcm_sound, sound_record(s::pcm_sound, sound_header({1, 1, 8000, 8000, 1, 8}), samples), true);
    const SoundFormatFields mp3{0x55, 1, 22050, 4000, 1, 0};
    add(s::mp3_sound, sound_record(s::mp3_sound, sound_header(mp3, true, 12, std::string(12, '\0')),
                                   std::string("\xFF\xF3\x28\xC4", 4) + std::string(400, '\x55')));
    return spec;
}

std::string textures_sample()
{
    return write_dat(textures_sample_spec()).bytes;
}

std::string highres_sample()
{
    namespace s = contents_sample;
    DatArchiveSpec spec{.subset = 0x69466948, .iteration = IterationSpec{497}};
    spec.files.push_back({s::highres_texture, texture_record(s::highres_texture, 101, 2, 1, bytes_of({1, 0, 0, 0}),
                                                             s::portal_only_palette)});
    return write_dat(spec).bytes;
}

DatArchiveSpec world_sample_spec()
{
    DatArchiveSpec spec{.block_size = 256, .data_set = 2, .subset = 1, .iteration = IterationSpec{982}};
    for (std::uint32_t x = 0x10; x <= 0x12; ++x) {
        for (std::uint32_t y = 0x10; y <= 0x12; ++y) {
            if (x == 0x12 && y == 0x11) continue;
            const std::uint32_t block = (x << 24U) | (y << 16U);
            // Heights rising east and north across the patch, each vertex by its place in the world.
            const auto height = [&](unsigned i) { return ((x - 0x10) * 8 + i / 9) + ((y - 0x10) * 8 + i % 9) * 2; };
            const auto landblock =
                x == 0x11 && y == 0x12
                    ? std::string{}
                    : landblock_record(block | 0xFFFFU, x == 0x11, [](unsigned) { return 4U; }, height);
            spec.files.push_back({block | 0xFFFFU, landblock});
            spec.files.push_back({block | 0xFFFEU, RecordBytes{}.u32(block | 0xFFFEU).u32(x == 0x10 ? 2 : 0).str()});
        }
    }
    return spec;
}

std::string world_sample()
{
    return write_dat(world_sample_spec()).bytes;
}

}  // namespace fernhollow::tests
