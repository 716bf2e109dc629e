/*
 * Builds the sample archives for tests, as specs that list each file's id and record, or as
 * finished bytes once write_dat has laid a spec out. The small samples are written out by hand, so
 * that a test can state the exact pixel, corner or height it expects; the sized ones come from
 * loops over arithmetic on the index, with no clock or random source. Records point at one another
 * by id: a surface names a 0x05 record, that a texture, that a palette. Some links cross archives,
 * as the models sample uses surfaces of the textures sample and the rooms sample uses models, so
 * changing an id here can break another sample.
 */
#include "support/contents_samples.hpp"

#include "support/content_records.hpp"
#include "support/model_records.hpp"

#include <array>
#include <vector>

namespace fernhollow::tests {
namespace {

// A JPEG file of 32 x 16 pixels, as Pillow wrote it: a picture any viewer opens.
constexpr std::array<unsigned char, 325> small_jpeg{
    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 0x4A, 0x46, 0x49, 0x46, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
    0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x10, 0x0B, 0x0C, 0x0E, 0x0C, 0x0A, 0x10, 0x0E, 0x0D, 0x0E, 0x12, 0x11, 0x10,
    0x13, 0x18, 0x28, 0x1A, 0x18, 0x16, 0x16, 0x18, 0x31, 0x23, 0x25, 0x1D, 0x28, 0x3A, 0x33, 0x3D, 0x3C, 0x39, 0x33,
    0x38, 0x37, 0x40, 0x48, 0x5C, 0x4E, 0x40, 0x44, 0x57, 0x45, 0x37, 0x38, 0x50, 0x6D, 0x51, 0x57, 0x5F, 0x62, 0x67,
    0x68, 0x67, 0x3E, 0x4D, 0x71, 0x79, 0x70, 0x64, 0x78, 0x5C, 0x65, 0x67, 0x63, 0xFF, 0xDB, 0x00, 0x43, 0x01, 0x11,
    0x12, 0x12, 0x18, 0x15, 0x18, 0x2F, 0x1A, 0x1A, 0x2F, 0x63, 0x42, 0x38, 0x42, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
    0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
    0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0x63,
    0x63, 0x63, 0x63, 0x63, 0x63, 0x63, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x20, 0x03, 0x01, 0x22, 0x00,
    0x02, 0x11, 0x01, 0x03, 0x11, 0x01, 0xFF, 0xC4, 0x00, 0x16, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x05, 0x06, 0xFF, 0xC4, 0x00, 0x17, 0x10, 0x00, 0x03, 0x01,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x04, 0x61, 0xFF, 0xC4,
    0x00, 0x16, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x04, 0x03, 0x05, 0xFF, 0xC4, 0x00, 0x17, 0x11, 0x01, 0x01, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x02, 0x61, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03,
    0x11, 0x00, 0x3F, 0x00, 0xCD, 0xAE, 0x1C, 0x12, 0xB8, 0x70, 0xB8, 0xB8, 0x70, 0x52, 0xE1, 0xC2, 0xFB, 0x5C, 0x13,
    0xBB, 0xB4, 0x35, 0xC3, 0x82, 0x97, 0x0E, 0x17, 0x17, 0x0E, 0x09, 0x5C, 0x38, 0x13, 0x6B, 0xB7, 0x8E, 0xEE, 0xDF,
    0xFF, 0xD9,
};

// Values are unsigned so that bytes above 127 need no cast; u8 keeps only the low eight bits, so
// 0x1FF would be written as 0xFF.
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
    // The id goes into the spec's file entry only. Palettes, textures and sounds also begin with
    // their own id, which is why it is passed twice; a change to one must be made to both.
    const auto add = [&](std::uint32_t id, std::string record, bool compressed = false) {
        spec.files.push_back({id, std::move(record), compressed});
    };
    // Four colours, because p8_texture below uses indices 0 to 3; their top bytes differ (FF, FF,
    // 80, 00).
    add(s::palette, palette_record(s::palette, {0xFF000000, 0xFFFFFFFF, 0x80FF0000, 0x0000FF00}));
    // Not used by this archive's own textures: highres_sample() names it without holding it, so
    // the two archives have to be read together to find it.
    add(s::portal_only_palette, palette_record(s::portal_only_palette, {0xFF0000FF, 0xFFFFFF00}));
    // The middle link of a chain: s::surface names this record, this record names p8_texture, and
    // that names s::palette.
    add(0x05000001, RecordBytes{}.u32(0x05000001).u32(0).u8(2).u32(1).u32(s::p8_texture));
    // Eight one-byte indices for 4 x 2 pixels. The second row is the first one reversed, so rows
    // read in the wrong order show up. Stored compressed, unlike the other textures here.
    add(s::p8_texture, texture_record(s::p8_texture, 41, 4, 2, bytes_of({0, 1, 2, 3, 3, 2, 1, 0}), s::palette), true);
    // Blue comes first in format 20, so 0, 0, 255 is red: the pixels are red, green, blue and
    // white, with no padding between rows.
    add(s::r8g8b8_texture,
        texture_record(s::r8g8b8_texture, 20, 2, 2, bytes_of({0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255})));
    // Little-endian 5-6-5 words: 0xFFFF is white, and 0x001F has only the low five bits set, which
    // are blue.
    add(0x06000003, texture_record(0x06000003, 23, 2, 1, bytes_of({0xFF, 0xFF, 0x1F, 0x00})));
    // Blue, green, red, alpha: the first pixel is red 3, green 2, blue 1 with alpha 0, the second
    // red 6, green 5, blue 4 with alpha 255.
    add(0x06000004, texture_record(0x06000004, 21, 2, 1, bytes_of({1, 2, 3, 0, 4, 5, 6, 255})));
    // Four bits a channel, alpha highest: the word 0x1234 is alpha 1, red 2, green 3, blue 4, so a
    // swap of channels cannot go unseen.
    add(0x06000005, texture_record(0x06000005, 26, 2, 1, bytes_of({0x34, 0x12, 0xFF, 0xFF})));
    add(0x06000006, texture_record(0x06000006, 28, 2, 1, bytes_of({0, 200})));
    // Red comes first here, the reverse of format 20: red 10, green 20, blue 30.
    add(0x06000007, texture_record(0x06000007, 243, 1, 1, bytes_of({10, 20, 30})));
    add(0x06000008, texture_record(0x06000008, 244, 1, 1, bytes_of({77})));
    // One DXT1 block with end colours 0xF800 (red) and 0x001F (blue). The first is the larger,
    // which selects four colours and no transparent one. 0xE4 is 11 10 01 00 in bits, read from
    // the low end, so each row runs through indices 0, 1, 2, 3.
    add(s::dxt1_texture,
        texture_record(s::dxt1_texture, 0x31545844, 4, 4, bytes_of({0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4})));
    // The first row's alpha nibbles are 0, 15, 8, 1, low nibble first, or 0, 255, 136, 17 in eight
    // bits. The first end colour is the smaller one: DXT1 would then drop to three colours, but
    // DXT3 still blends four.
    add(0x0600000A, texture_record(0x0600000A, 0x33545844, 4, 4,
                                   bytes_of({0xF0, 0x18, 0, 0, 0, 0, 0, 0, 0x1F, 0x00, 0x00, 0xF8, 0xE4, 0, 0, 0})));
    // Two blocks, one for each way DXT5 spreads its alpha. The first has 255 above 0, giving eight
    // steps; its top row takes indices 0, 1, 2, 7, about 255, 0, 219, 36. The second has 0 below
    // 255, giving six steps plus fixed 0 and 255; its top row takes 2, 5, 6, 7, or 51, 204, 0,
    // 255.
    add(0x0600000B,
        texture_record(0x0600000B, 0x35545844, 8, 4,
                       bytes_of({255, 0,   0x88, 0x0E, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0,
                                 0,   255, 0xAA, 0x0F, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0})));
    // The record says 0 x 0, so the size of 32 x 16 can come only from the JPEG's frame header.
    // The length is passed explicitly because the picture contains zero bytes, at which a plain C
    // string would end.
    add(s::jpeg_texture,
        texture_record(s::jpeg_texture, 500, 0, 0,
                       std::string(reinterpret_cast<const char*>(small_jpeg.data()), small_jpeg.size())));
    // Two bytes an index, low byte first: entries 1 and 3 of the palette.
    add(0x0600000D, texture_record(0x0600000D, 101, 2, 1, bytes_of({1, 0, 3, 0}), s::palette));
    // A surface record starts with its flags and not with its id. 0x3F800000 is the bit pattern of
    // 1.0F.
    add(s::surface, RecordBytes{}.u32(0x2).u32(0x05000001).u32(s::palette).u32(0).u32(0).u32(0x3F800000));
    std::string samples;
    // A square wave around 128, the silent level of unsigned 8-bit sound: 20 samples at 188, then
    // 20 at 68. At 8000 samples a second that is 200 Hz, lasting half a second.
    for (unsigned i = 0; i < 4000; ++i) samples += static_cast<char>(128 + ((i % 40) < 20 ? 60 : -60));
    add(s::pcm_sound, sound_record(s::pcm_sound, sound_header({1, 1, 8000, 8000, 1, 8}), samples), true);
    // The extra length of 12 must match the 12 bytes that follow it; the header is then 16 + 2 +
    // 12 = 30 bytes.
    const SoundFormatFields mp3{0x55, 1, 22050, 4000, 1, 0};
    add(s::mp3_sound, sound_record(s::mp3_sound, sound_header(mp3, true, 12, std::string(12, '\0')),
                                   std::string("\xFF\xF3\x28\xC4", 4) + std::string(400, '\x55')));
    return spec;
}

// Written anew at each call. open_in_memory refuses a temporary, so keep the result in a named
// string for as long as the archive is open.
std::string textures_sample()
{
    return write_dat(textures_sample_spec()).bytes;
}

std::string highres_sample()
{
    namespace s = contents_sample;
    DatArchiveSpec spec{.subset = 0x69466948, .iteration = IterationSpec{497}};
    // Indices 1 and 0 into a palette that lies in textures_sample(), not here.
    spec.files.push_back({s::highres_texture, texture_record(s::highres_texture, 101, 2, 1, bytes_of({1, 0, 0, 0}),
                                                             s::portal_only_palette)});
    return write_dat(spec).bytes;
}

namespace {

// A face of the cube: its four corners counter-clockwise seen from outside, its normal, UVs at the corners.
void cube_face(GfxObjSpec& cube, std::array<Vec3, 4> corners, Vec3 normal, std::int16_t surface)
{
    // Taken before the corners are added, so the polygon refers to its own four vertices: the
    // third face starts at 8 and uses 8 to 11. Faces share no corners, as each needs its own
    // normal and UVs, so the cube has 24 vertices and not 8.
    const auto first = static_cast<std::int16_t>(cube.vertices.size());
    // V runs downwards: the first two corners passed are the picture's bottom edge (v = 1), the
    // last two its top.
    const std::array<std::pair<float, float>, 4> uvs{{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
    for (std::size_t i = 0; i < 4; ++i) cube.vertices.push_back({corners.at(i), normal, {uvs.at(i)}});
    const auto key = static_cast<std::uint16_t>(cube.drawing.size());
    cube.drawing.push_back({.key = key,
                            .positive_surface = surface,
                            .vertices = {first, static_cast<std::int16_t>(first + 1),
                                         static_cast<std::int16_t>(first + 2), static_cast<std::int16_t>(first + 3)},
                            .positive_uvs = {0, 0, 0, 0}});
}

}  // namespace

// The cube's surface 0x08000001 and the 0x05000001 named by m::clipped are in the textures sample,
// so pictures are found only when that archive is at hand too.
DatArchiveSpec models_sample_spec()
{
    namespace m = models_sample;
    DatArchiveSpec spec;
    const auto add = [&](std::uint32_t id, std::string record) { spec.files.push_back({id, std::move(record)}); };
    // The cube: its top and bottom of the picture surface 0x08000001 (textures.dat's), its sides plain colour.
    GfxObjSpec cube{.id = m::cube, .surfaces = {contents_sample::surface, m::colour}};
    // The last argument is a place in cube.surfaces, not an id: 0 is the picture, 1 the plain
    // colour.
    cube_face(cube, {{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}}, {0, 0, 1}, 0);
    cube_face(cube, {{{-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}}}, {0, 0, -1}, 0);
    cube_face(cube, {{{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}}, {0, -1, 0}, 1);
    cube_face(cube, {{{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}}}, {1, 0, 0}, 1);
    cube_face(cube, {{{1, 1, -1}, {-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}}}, {0, 1, 0}, 1);
    cube_face(cube, {{{-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}}}, {-1, 0, 0}, 1);
    add(m::cube, gfx_obj_record(cube));
    // Panes: a pentagon in z = 0 of sides 2 (the back clipped, its own UVs), a triangle of sides 1 whose
    // normals are of length 0, and one of sides 0 without UV indices, whose third vertex has no UVs.
    GfxObjSpec panes{.id = m::panes, .surfaces = {m::glass, m::clipped, m::colour}};
    // Vertices 0 to 4 carry two UVs, the second being (0.5, 0.5) throughout for the pentagon's
    // back. Vertices 5 and 6 have one UV and a zero normal; vertex 7 has a normal but no UV.
    panes.vertices = {{{0, 0, 0}, {0, 0, 2}, {{0, 0}, {0.5F, 0.5F}}},
                      {{1, 0, 0}, {0, 0, 2}, {{1, 0}, {0.5F, 0.5F}}},
                      {{1.5F, 1, 0}, {0, 0, 2}, {{1, 0.5F}, {0.5F, 0.5F}}},
                      {{0.5F, 2, 0}, {0, 0, 2}, {{0.5F, 1}, {0.5F, 0.5F}}},
                      {{-0.5F, 1, 0}, {0, 0, 2}, {{0, 0.5F}, {0.5F, 0.5F}}},
                      {{0, 0, 1}, {0, 0, 0}, {{0.25F, 0.25F}}},
                      {{0, 1, 1}, {0, 0, 0}, {{0.75F, 0.25F}}},
                      {{0, 0, 2}, {1, 0, 0}, {}}};
    // After the pentagon come the edge cases: polygon 1 asks vertex 6 for UV 7 though it has one,
    // polygon 2 lists no UVs at all, and polygon 3 has two vertices and so no area.
    panes.drawing = {{.key = 0,
                      .sides = 2,
                      .positive_surface = 0,
                      .negative_surface = 1,
                      .vertices = {0, 1, 2, 3, 4},
                      .positive_uvs = {0, 0, 0, 0, 0},
                      .negative_uvs = {1, 1, 1, 1, 1}},
                     // the triangle x = 0 faces +x: (0,0,1), (0,1,1), (0,0,2) turn counter-clockwise seen from it
                     {.key = 1, .sides = 1, .positive_surface = 2, .vertices = {5, 6, 7}, .positive_uvs = {0, 7, 0}},
                     {.key = 2, .stippling = 0x4, .positive_surface = 2, .vertices = {0, 1, 7}},
                     {.key = 3, .positive_surface = 2, .vertices = {0, 1}, .positive_uvs = {0, 0}}};
    add(m::panes, gfx_obj_record(panes));
    GfxObjSpec nothing{.id = m::no_drawing, .flags = 0x0, .surfaces = {}, .vertices = {}};
    add(m::no_drawing, gfx_obj_record(nothing));
    // Three parts: Default stands them in a row, Resting lays the second on its side and scales the third.
    SetupSpec three{.id = m::three_parts, .flags = 0x2, .parts = {m::cube, m::panes, m::cube}};
    // One scale a part, in the order of the parts, as with the frames of each placement below.
    three.scales = {{1, 1, 1}, {1, 1, 1}, {0.5F, 0.5F, 0.5F}};
    // Rotations are quaternions with w first: (0.707, 0.707, 0, 0) is a quarter turn about x, and
    // (0, 0, 0, 1) a half turn about z.
    three.placements = {
        {.key = 0, .frames = {{{0, 0, 0}, {}}, {{3, 0, 0}, {}}, {{6, 0, 0}, {}}}},
        {.key = 101,
         .frames = {{{0, 0, 1}, {}}, {{0, 4, 0}, {0.7071068F, 0.7071068F, 0, 0}}, {{0, 0, 3}, {0, 0, 0, 1}}}}};
    add(m::three_parts, setup_record(three));
    // The second part is a bare id with no model added for it here, while the first part can still
    // be found.
    add(m::missing_part, setup_record({.id = m::missing_part,
                                       .parts = {m::cube, 0x010000FF},
                                       .placements = {{.key = 0, .frames = {{}, {{2, 0, 0}, {}}}}}}));
    // A room: structure 2 a floor of 4 m by 4 m, its polygon the cell's surface 1; structure 5 draws nothing.
    const CellStructureSpec floor{
        .key = 2,
        .vertices = {{{0, 0, 0}, {0, 0, 1}, {{0, 0}}},
                     {{4, 0, 0}, {0, 0, 1}, {{2, 0}}},
                     {{4, 4, 0}, {0, 0, 1}, {{2, 2}}},
                     {{0, 4, 0}, {0, 0, 1}, {{0, 2}}}},
        .polygons = {{.key = 0, .positive_surface = 1, .vertices = {0, 1, 2, 3}, .positive_uvs = {0, 0, 0, 0}}},
        .portals = {0},
        .drawing_tree = drawing_leaf({0})};
    // Keys 2 and 5 differ from the places 0 and 1 in the list, so a structure looked up by place
    // instead of key gives the wrong one. The rooms sample's cell asks for key 2.
    add(m::room, environment_record(m::room, {floor, {.key = 5}}));
    const auto surface = [](std::uint32_t flags, std::uint32_t colour_or_texture, std::uint32_t palette, float t) {
        RecordBytes out;
        out.u32(flags).u32(colour_or_texture);
        // The palette field exists only for textured surfaces: a plain colour takes 20 bytes, a
        // textured one 24, even where its palette is 0.
        if ((flags & 0x6U) != 0) out.u32(palette);
        // str() refers into the local `out`, but a lambda with a deduced return type returns by
        // value, so the text is copied before `out` goes.
        return out.f32(t).f32(0.25F).f32(0.75F).str();
    };
    add(m::colour, surface(0x1, 0xFF808040, 0, 0));
    add(m::clipped, surface(0x4, 0x05000001, 0, 0));
    add(m::glass, surface(0x1, 0x80FFFFFF, 0, 0.5F));
    return spec;
}

// The cell holds ids only; its room, the three parts and the panes are in the models sample. The
// floor's surface 1 picks the second entry of the cell's own list, 0x0001.
DatArchiveSpec rooms_sample_spec()
{
    DatArchiveSpec spec{.block_size = 256, .data_set = 2, .subset = 1, .iteration = IterationSpec{982}};
    // Standing 10 m east and 20 m north in its landblock, a quarter turn about z; the three parts and the
    // panes stand in it.
    const EnvCellSpec cell{.id = models_sample::cell,
                           .flags = 0x2,
                           .surfaces = {0x0002, 0x0001},
                           .environment = 0x0001,
                           .structure = 2,
                           .frame = {{10, 20, 0}, {0.7071068F, 0, 0, 0.7071068F}},
                           .portals = {},
                           .visible = {},
                           .objects = {{models_sample::three_parts, {{11, 21, 0}, {}}},
                                       {models_sample::panes, {{12, 22, 0}, {0, 0, 0, 1}}}}};
    spec.files.push_back({cell.id, env_cell_record(cell)});
    return spec;
}

// A patch of 3 x 3 landblocks with two gaps of different kinds, so that neighbours with and
// without data both occur.
DatArchiveSpec world_sample_spec()
{
    DatArchiveSpec spec{.block_size = 256, .data_set = 2, .subset = 1, .iteration = IterationSpec{982}};
    for (std::uint32_t x = 0x10; x <= 0x12; ++x) {
        for (std::uint32_t y = 0x10; y <= 0x12; ++y) {
            // This block gets neither of its two files.
            if (x == 0x12 && y == 0x11) continue;
            // x is the top byte and y the next: x = 0x10, y = 0x11 gives 0x10110000, whose files
            // are 0x1011FFFF and 0x1011FFFE.
            const std::uint32_t block = (x << 24U) | (y << 16U);
            // Heights rising east and north across the patch, each vertex by its place in the world.
            const auto height = [&](unsigned i) { return ((x - 0x10) * 8 + i / 9) + ((y - 0x10) * 8 + i % 9) * 2; };
            // Block (0x11, 0x12) is listed with a record of no bytes, unlike the block skipped
            // above. For the rest, i / 9 counts east and i % 9 north, and neighbours agree on
            // their shared edge: vertex 72 of x = 0x10 and vertex 0 of x = 0x11 both count 8 east.
            // The greatest height is 24 + 24 * 2 = 72, within a byte.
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

namespace {

// A picture's channels at (x, y): gradients, a pattern and a little noise, as a painted texture has them.
struct Painted {
    // Each is 0 to 255. pixel_data shifts them into place without masking, so a larger blue would
    // spill into green.
    unsigned r, g, b, a;
};

// Depends on its arguments alone, so the same call gives the same pixel on any run. The noise
// relies on unsigned overflow wrapping; w and h must not be 0.
Painted painted(unsigned x, unsigned y, unsigned w, unsigned h, std::uint32_t seed)
{
    std::uint32_t noise = (x * 73856093U) ^ (y * 19349663U) ^ (seed * 83492791U);
    noise = (noise ^ (noise >> 13U)) * 0x5bd1e995U;
    const unsigned jitter = (noise >> 24U) & 15U;
    // The masks let the jitter wrap: at x = 31 of 32, 247 + 15 = 262 becomes a red of 6.
    return {(x * 255 / w + jitter) & 255U, (y * 255 / h + jitter / 2) & 255U, ((x + y) * 4 + seed) & 255U,
            ((x / 8 + y / 8) % 2 == 0 ? 255U : 96U + jitter)};
}

// Gives the pixels only, with exactly the length the format needs: 32 x 32 is 512 bytes in DXT1,
// 1024 in DXT3 or DXT5, 3072 in format 20. For the DXT formats w and h must be multiples of 4,
// since whole blocks are written.
std::string pixel_data(std::uint32_t format, unsigned w, unsigned h, std::uint32_t seed)
{
    RecordBytes out;
    if (format == 0x31545844 || format == 0x33545844 || format == 0x35545844) {
        for (unsigned by = 0; by < h; by += 4) {
            for (unsigned bx = 0; bx < w; bx += 4) {
                // The end colours are sampled at opposite corners of the block. Nothing puts the
                // larger first, so which DXT1 mode applies follows from the picture.
                const auto [r0, g0, b0, a0] = painted(bx, by, w, h, seed);
                const auto [r1, g1, b1, a1] = painted(bx + 3, by + 3, w, h, seed + 1);
                // DXT3 and DXT5 put 8 bytes of alpha before the 8 bytes of colour; DXT1 has the
                // colour alone.
                if (format == 0x33545844) out.u32(0xFFF0FFF0U ^ (bx * by)).u32(0x8F8F8F8FU + bx);
                if (format == 0x35545844) out.u8(a0).u8(a1).u16(0x9249U ^ bx).u32(0x24924924U ^ (by << 8U));
                out.u16(((r0 >> 3U) << 11U) | ((g0 >> 2U) << 5U) | (b0 >> 3U));
                out.u16(((r1 >> 3U) << 11U) | ((g1 >> 2U) << 5U) | (b1 >> 3U));
                // Two bits a pixel, one byte a row. 0x1B reads 3, 2, 1, 0 from the left, and the
                // mask lets only the left two pixels of a row change from block to block.
                out.u32(0x1B1B1B1BU ^ ((bx * 2654435761U + by) & 0x0F0F0F0FU));
            }
        }
        return out;
    }
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            const auto [r, g, b, a] = painted(x, y, w, h, seed);
            switch (format) {
            case 20: out.u8(b).u8(g).u8(r); break;
            case 21: out.u8(b).u8(g).u8(r).u8(a); break;
            case 23: out.u16(((r >> 3U) << 11U) | ((g >> 2U) << 5U) | (b >> 3U)); break;
            case 26: out.u16(((a >> 4U) << 12U) | ((r >> 4U) << 8U) | ((g >> 4U) << 4U) | (b >> 4U)); break;
            // Any byte is a valid index, because the sized specs give their palettes 256 colours.
            case 41: out.u8((x / 4 + (y / 4) * 5 + (r >> 5U)) & 255U); break;
            case 243: out.u8(r).u8(g).u8(b); break;
            // A format without a case above ends up here with one byte a pixel, so a new format of
            // another size needs its own case.
            default: out.u8(g); break;  // A8, CUSTOM_LSCAPE_ALPHA
            }
        }
    }
    return out;
}

}  // namespace

DatArchiveSpec textures_sized_spec()
{
    constexpr std::array<std::uint32_t, 10> formats{20, 21, 23, 26, 28, 41, 243, 244, 0x31545844, 0x35545844};
    constexpr std::array<std::array<unsigned, 2>, 8> sizes{
        {{32, 32}, {64, 64}, {64, 64}, {128, 128}, {64, 32}, {128, 64}, {256, 128}, {32, 32}}};
    DatArchiveSpec spec{.node_capacity = 40, .scatter_seed = 11};
    for (std::uint32_t p = 0; p < 64; ++p) {
        std::vector<std::uint32_t> colours;
        // The sum can carry past 24 bits (255 * 0x010305 is 0x010201FB), but the carry lands in
        // the top byte, which the OR fills with 0xFF anyway.
        for (std::uint32_t c = 0; c < 256; ++c) colours.push_back(0xFF000000U | (c * 0x010305U + p * 0x0F0000U));
        spec.files.push_back({0x04000000U + p, palette_record(0x04000000U + p, colours)});
    }
    for (std::uint32_t i = 0; i < 20'000; ++i) {
        // An i with i % 50 == 7 also has i % 10 == 7, so the 400 DXT3 textures take the place of
        // format 244 and leave it 1,600. With 10 formats and 8 sizes, a format meets only the size
        // slots of its own parity.
        const auto format = i % 50 == 7 ? 0x33545844U : formats.at(i % formats.size());  // a few DXT3
        const auto [w, h] = sizes.at(i % sizes.size());
        const std::uint32_t id = 0x06000000U + i;
        // The palette must stay below the 64 made above. It is passed for all formats, but
        // texture_record writes it only for format 41 here.
        spec.files.push_back({id, texture_record(id, format, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h),
                                                 pixel_data(format, w, h, i), 0x04000000U + i % 64)});
    }
    return spec;
}

// Unlike the small models sample, this one holds its own palettes, textures and surfaces, so its
// models can be drawn from this archive alone. The remainders below keep references within the ids
// made here.
DatArchiveSpec models_sized_spec()
{
    constexpr std::array<std::uint32_t, 6> formats{20, 21, 23, 41, 0x31545844, 0x35545844};
    constexpr std::array<std::array<unsigned, 2>, 5> sizes{{{64, 64}, {128, 128}, {64, 32}, {128, 64}, {32, 32}}};
    DatArchiveSpec spec{.node_capacity = 40, .scatter_seed = 17};
    const auto add = [&](std::uint32_t id, std::string record) { spec.files.push_back({id, std::move(record)}); };
    for (std::uint32_t p = 0; p < 16; ++p) {
        std::vector<std::uint32_t> colours;
        for (std::uint32_t c = 0; c < 256; ++c) colours.push_back(0xFF000000U | (c * 0x010305U + p * 0x0F0000U));
        add(0x04000000U + p, palette_record(0x04000000U + p, colours));
    }
    constexpr std::uint32_t textures = 500;
    for (std::uint32_t i = 0; i < textures; ++i) {
        // 6 formats and 5 sizes share no factor, so all 30 pairs occur.
        const auto format = formats.at(i % formats.size());
        const auto [w, h] = sizes.at(i % sizes.size());
        const std::uint32_t id = 0x06000000U + i;
        add(id, texture_record(id, format, static_cast<std::int32_t>(w), static_cast<std::int32_t>(h),
                               pixel_data(format, w, h, i), 0x04000000U + i % 16));
        add(0x05000000U + i, RecordBytes{}.u32(0x05000000U + i).u32(0).u8(2).u32(1).u32(id));
    }
    // A surface a texture (one in ten clipped), and 100 of plain colours.
    for (std::uint32_t i = 0; i < textures + 100; ++i) {
        RecordBytes surface;
        if (i < textures) {
            // The final 0 is the palette field, which the plain colours in the other branch must
            // leave out.
            surface.u32(i % 10 == 3 ? 0x4 : 0x2).u32(0x05000000U + i).u32(0);
        } else {
            surface.u32(0x1).u32(0xFF000000U | (i * 0x030507U));
        }
        add(0x08000000U + i, surface.f32(0).f32(0).f32(1).str());
    }
    constexpr std::uint32_t models = 10'000;
    for (std::uint32_t i = 0; i < models; ++i) {
        // A band of `rings` rings of `around` quads about z, a vertex a corner with its own normal and UV.
        const unsigned around = 6 + i % 13;
        // Sizes run from 12 vertices and 6 quads (i = 0) to 126 vertices and 108 quads (i = 77),
        // well within 16-bit indices.
        const unsigned rings = 1 + i % 6;
        GfxObjSpec model{.id = 0x01000000U + i};
        const unsigned surfaces = 1 + i % 3;
        for (unsigned s = 0; s < surfaces; ++s)
            model.surfaces.push_back(0x08000000U + (i * 7 + s * 131) % (textures + 100));
        for (unsigned r = 0; r <= rings; ++r) {
            for (unsigned a = 0; a < around; ++a) {
                const float angle = 6.2831853F * static_cast<float>(a) / static_cast<float>(around);
                const float x = 0.5F * static_cast<float>(a % 4) - 0.75F;
                const float y = angle - 3.0F;
                model.vertices.push_back(
                    {{x, y, static_cast<float>(r)},
                     {x, y, 0.5F},
                     {{static_cast<float>(a) / static_cast<float>(around), static_cast<float>(r)}}});
            }
        }
        for (unsigned r = 0; r < rings; ++r) {
            for (unsigned a = 0; a < around; ++a) {
                // The remainder closes the ring: with 6 around, the last quad of the first ring
                // uses vertices 5, 0, 6 and 11.
                const auto at = [&](unsigned rr, unsigned aa) {
                    return static_cast<std::int16_t>(rr * around + aa % around);
                };
                model.drawing.push_back({.key = static_cast<std::uint16_t>(model.drawing.size()),
                                         .sides = (a + i) % 9 == 0 ? 1 : 0,
                                         .positive_surface = static_cast<std::int16_t>(a % surfaces),
                                         .vertices = {at(r, a), at(r, a + 1), at(r + 1, a + 1), at(r + 1, a)},
                                         .positive_uvs = {0, 0, 0, 0}});
            }
        }
        add(model.id, gfx_obj_record(model));
    }
    for (std::uint32_t i = 0; i < 2'000; ++i) {
        SetupSpec setup{.id = 0x02000000U + i};
        const unsigned parts = 1 + i % 8;
        // A third of the setups have only placement 101 and none under key 0, so a reader cannot
        // count on key 0.
        PlacementSpec placement{.key = i % 3 == 0 ? 101 : 0};
        for (unsigned p = 0; p < parts; ++p) {
            setup.parts.push_back(0x01000000U + (i * 5 + p * 977) % models);
            // Added in step with the parts, as a placement needs one frame a part.
            placement.frames.push_back({{static_cast<float>(p), 0, static_cast<float>(p % 2)}, {}});
        }
        setup.placements.push_back(placement);
        add(setup.id, setup_record(setup));
    }
    return spec;
}

// 255 x 255 blocks of six files each make 390,150 files, enough for a deep directory; a test that
// needs only a few blocks should use world_sample_spec().
DatArchiveSpec world_sized_spec()
{
    DatArchiveSpec spec{.block_size = 256, .data_set = 2, .subset = 1, .node_capacity = 40, .scatter_seed = 13};
    for (std::uint32_t x = 0; x < 255; ++x) {
        for (std::uint32_t y = 0; y < 255; ++y) {
            const std::uint32_t block = (x << 24U) | (y << 16U);
            // A height that rolls smoothly across the world, from each vertex's place in it.
            const auto height = [&](unsigned i) {
                const unsigned wx = x * 8 + i / 9;
                const unsigned wy = y * 8 + i % 9;
                // The mask keeps the height to the one byte a record has for it, so it falls back
                // to 0 after 255.
                return (wx / 8 + wy / 4 + ((wx * wy) >> 12U)) & 255U;
            };
            spec.files.push_back({block | 0xFFFFU, landblock_record(
                                                       block | 0xFFFFU, (x + y) % 3 == 0,
                                                       [](unsigned i) { return (i % 5) << 2U; }, height)});
            // The 4 equals the number of cells the loop below adds; change them together.
            spec.files.push_back({block | 0xFFFEU, RecordBytes{}.u32(block | 0xFFFEU).u32(4).u32(0).str()});
            for (std::uint32_t c = 0; c < 4; ++c) {
                const std::uint32_t cell = block | (0x0100U + c);
                // A cell of 64 bytes: 16 of fields and 48 of filler, not a room made by
                // env_cell_record.
                spec.files.push_back(
                    {cell,
                     RecordBytes{}.u32(cell).u32(0).u32(cell).u8(2).u8(1).u16(3).raw(std::string(48, 'e')).str()});
            }
        }
    }
    return spec;
}

}  // namespace fernhollow::tests
