// Archives that hold what the files hold, written by the tests' writer from records of known pixels and
// samples: for the process tests, the README's session and the package checks.
#pragma once

#include "support/dat_writer.hpp"

#include <cstdint>
#include <string>

namespace fernhollow::tests {

namespace contents_sample {
// textures.dat (a portal archive): palettes, a texture of each format, a surface and its surface texture,
// a PCM sound and an MP3 one.
inline constexpr std::uint32_t palette = 0x04000001;
inline constexpr std::uint32_t portal_only_palette = 0x0400007E;  // what highres.dat's texture takes
inline constexpr std::uint32_t p8_texture = 0x06000001;           // 4 x 2, palette 0x04000001
inline constexpr std::uint32_t r8g8b8_texture = 0x06000002;       // 2 x 2
inline constexpr std::uint32_t dxt1_texture = 0x06000009;         // 4 x 4
inline constexpr std::uint32_t jpeg_texture = 0x0600000C;         // 32 x 16
inline constexpr std::uint32_t pcm_sound = 0x0A000001;            // 8000 Hz, 8 bits, mono, 0.5 s
inline constexpr std::uint32_t mp3_sound = 0x0A000002;
inline constexpr std::uint32_t surface = 0x08000001;
inline constexpr std::uint32_t highres_texture = 0x06000100;  // highres.dat's: INDEX16, palette 0x0400007E
}  // namespace contents_sample

// models.dat (a portal archive) and rooms.dat (a cell archive): models whose pictures are textures.dat's.
namespace models_sample {
inline constexpr std::uint32_t cube = 0x01000001;          // 2 m a side about its centre, six faces of 4
inline constexpr std::uint32_t panes = 0x01000002;         // a pentagon of sides 2, a triangle of sides 1, more
inline constexpr std::uint32_t no_drawing = 0x01000003;    // draws nothing
inline constexpr std::uint32_t three_parts = 0x02000001;   // cube, panes, cube; Default and Resting frames
inline constexpr std::uint32_t missing_part = 0x02000002;  // cube and 0x010000FF, which no archive holds
inline constexpr std::uint32_t room = 0x0D000001;          // structure 2: a floor; structure 5: nothing drawn
inline constexpr std::uint32_t colour = 0x08000002;        // 0xFF808040, opaque
inline constexpr std::uint32_t clipped = 0x08000003;       // surface texture 0x05000001, clipped
inline constexpr std::uint32_t glass = 0x08000004;         // 0x80FFFFFF, translucency 0.5
inline constexpr std::uint32_t cell = 0x10100100;          // rooms.dat's: structure 2 of 0x0D000001
}  // namespace models_sample

DatArchiveSpec textures_sample_spec();
DatArchiveSpec models_sample_spec();
DatArchiveSpec rooms_sample_spec();
std::string textures_sample();
std::string highres_sample();
// world.dat (a cell archive): landblocks 0x1010 to 0x1212 but 0x1211, heights rising to the north-east, an
// empty one at 0x1112; an info per landblock.
DatArchiveSpec world_sample_spec();
std::string world_sample();

// For the benchmarks: a portal archive of 20,000 textures in ten formats (every format Pillow decodes: not
// INDEX16 or JPEG) at sizes from 32 x 32 to 256 x 128, and 64 palettes; and a cell archive of the whole
// world, 65,025 landblocks, each with its info and four EnvCells.
DatArchiveSpec textures_sized_spec();
DatArchiveSpec world_sized_spec();
// And a portal archive of models: 10,000 GfxObjs of 12 to 133 vertices (bands of quads about an axis, as
// props and rocks are) and 2,000 Setups of 1 to 8 of them, their surfaces pictures of 500 textures they share.
DatArchiveSpec models_sized_spec();

}  // namespace fernhollow::tests
