// dat_samples [--seeds | --large | --many] <folder>: archives written by the tests' writer. Without an option, those
// that the README's session and the package checks run kilnpack on: portal.dat and client_portal.dat (a
// portal archive), client_cell_1.dat (a cell archive); textures.dat, highres.dat and world.dat, which hold
// pictures, sounds and landblocks; models.dat and rooms.dat, models whose pictures textures.dat holds. With --seeds,
// the seeds of the DAT reader's fuzz target: both block sizes, trees of one level and several, compressed, empty and
// multi-block files, scattered chains and free blocks, each small so that the fuzzer's mutations stay fast. With
// --large, archives the size of the last retail client's, for the benchmarks: client_portal.dat (79,694 files, about
// 0.9 GB), client_cell_1.dat (805,348 files in blocks of 256, scattered), client_portal_relaid.dat (the portal
// archive's files in other blocks), and client_portal_compressed.dat (20,000 files, every one compressed),
// client_textures.dat (20,000 textures in ten formats), client_world.dat (a cell archive of the whole world's 65,025
// landblocks) and client_models.dat (10,000 GfxObjs and 2,000 Setups whose surfaces share 500 textures). With --many,
// many.dat: 4,000 small textures, an extraction long enough to interrupt.
#include "support/content_records.hpp"
#include "support/contents_samples.hpp"
#include "support/dat_writer.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using fernhollow::tests::DatArchiveSpec;
using fernhollow::tests::EntryField;
using fernhollow::tests::le32;
using fernhollow::tests::pattern_bytes;
using Samples = std::vector<std::pair<std::string, std::string>>;  // file name, bytes

Samples session_samples()
{
    return {
        {"portal.dat", fernhollow::tests::portal_sample()},
        {"client_portal.dat", fernhollow::tests::portal_sample()},
        {"client_cell_1.dat", fernhollow::tests::cell_sample()},
        {"textures.dat", fernhollow::tests::textures_sample()},
        {"highres.dat", fernhollow::tests::highres_sample()},
        {"world.dat", fernhollow::tests::world_sample()},
        {"models.dat", fernhollow::tests::write_dat(fernhollow::tests::models_sample_spec()).bytes},
        {"rooms.dat", fernhollow::tests::write_dat(fernhollow::tests::rooms_sample_spec()).bytes},
    };
}

Samples fuzz_seeds()
{
    auto small_256 = fernhollow::tests::small_archive_spec(256);
    small_256.scatter_seed = 1;
    small_256.free_blocks = 2;
    auto small_1024 = fernhollow::tests::small_archive_spec(1024);
    small_1024.editor_fill = true;
    DatArchiveSpec tiny{.block_size = 256,
                        .files = {{0x01000001, "hello"}, {0x02000001, pattern_bytes(600, 2), true}, {0x03000001, ""}}};
    DatArchiveSpec lopsided{.block_size = 256, .iteration = std::nullopt, .lopsided = true};
    for (std::uint32_t id = 1; id <= 7; ++id)
        lopsided.files.push_back({id << 24U, pattern_bytes(std::size_t{id} * 30, id)});
    DatArchiveSpec cell{.block_size = 256,
                        .data_set = 2,
                        .subset = 1,
                        .node_capacity = 2,
                        .scatter_seed = 5,
                        .iteration = fernhollow::tests::IterationSpec{982, false}};
    for (std::uint32_t cell_id : {0xA9B4FFFFU, 0xA9B4FFFEU, 0xA9B40100U})
        cell.files.push_back({cell_id, pattern_bytes(90, cell_id)});

    const std::vector<std::pair<std::string, DatArchiveSpec>> specs{
        {"small_256", small_256}, {"small_1024", small_1024},
        {"tiny", tiny},           {"empty", DatArchiveSpec{.iteration = std::nullopt}},
        {"lopsided", lopsided},   {"cell", cell},
    };
    Samples seeds;
    for (const auto& [name, spec] : specs) seeds.emplace_back(name, fernhollow::tests::write_dat(spec).bytes);

    // Compressed files whose claimed length is far from what their stream yields, to bring the fuzzer to the
    // inflater with large claims: a stream that is not zlib claiming 4 GiB, and a true one claiming 4 times
    // its length. And an iteration record of an archive patched in part, with a gap between its runs.
    DatArchiveSpec junk{.block_size = 256, .files = {{0x02000001, le32(0xFFFFFFFF) + pattern_bytes(600, 3)}}};
    auto claims_junk = fernhollow::tests::write_dat(junk);
    claims_junk.put_entry(0x02000001, EntryField::Flags, claims_junk.file(0x02000001).flags | 1U);
    seeds.emplace_back("claims_junk", claims_junk.bytes);
    auto claims_more = fernhollow::tests::write_dat(tiny);
    claims_more.put_u32(claims_more.file(0x02000001).blocks.at(0) + 4, 4 * 600);
    seeds.emplace_back("claims_more", claims_more.bytes);
    DatArchiveSpec patched{
        .files = {{0x01000001, "x"},
                  {0xFFFF0001, le32(2010) + le32(0xFFFFF830) + le32(1) + le32(0xFFFFFFF6) + le32(2063)}},
        .iteration = std::nullopt};
    seeds.emplace_back("iteration_patched", fernhollow::tests::write_dat(patched).bytes);
    return seeds;
}

// The portal-sized archive's files again, in other blocks and another tree: a copy as another writer
// would lay it out, for comparison.
std::string relaid_portal()
{
    auto spec = fernhollow::tests::portal_sized_spec();
    spec.scatter_seed = 17;
    spec.node_capacity = 61;
    return fernhollow::tests::write_dat(spec).bytes;
}

// Files all compressed, as text that zlib packs to about a third: 20,000 of 16 KiB, so that verification's
// time is inflating, for its measure on one thread and on two.
std::string compressed_portal()
{
    constexpr std::array<std::string_view, 8> words{"portal ",  "cell ",   "landblock ", "texture ",
                                                    "surface ", "0x0600 ", "mesh ",      "\n"};
    fernhollow::tests::DatArchiveSpec spec{.node_capacity = 40, .scatter_seed = 23};
    std::uint32_t state = 1;
    for (std::uint32_t i = 0; i < 20'000; ++i) {
        std::string text;
        while (text.size() < 16384) {
            state = state * 1664525U + 1013904223U;
            text += words.at(state >> 29U);
        }
        spec.files.push_back({0x01000000U + i, std::move(text), true});
    }
    return fernhollow::tests::write_dat(spec).bytes;
}

// Many small textures: an extraction long enough to be interrupted while it writes.
Samples many_samples()
{
    fernhollow::tests::DatArchiveSpec spec;
    for (std::uint32_t i = 0; i < 4000; ++i) {
        spec.files.push_back(
            {0x06000000U + i, fernhollow::tests::texture_record(0x06000000U + i, 21, 32, 32,
                                                                fernhollow::tests::pattern_bytes(4096, i))});
    }
    return {{"many.dat", fernhollow::tests::write_dat(spec).bytes}};
}

Samples large_samples()
{
    return {
        {"client_portal.dat", fernhollow::tests::write_dat(fernhollow::tests::portal_sized_spec()).bytes},
        {"client_cell_1.dat", fernhollow::tests::write_dat(fernhollow::tests::cell_sized_spec()).bytes},
        {"client_portal_relaid.dat", relaid_portal()},
        {"client_portal_compressed.dat", compressed_portal()},
        {"client_textures.dat", fernhollow::tests::write_dat(fernhollow::tests::textures_sized_spec()).bytes},
        {"client_world.dat", fernhollow::tests::write_dat(fernhollow::tests::world_sized_spec()).bytes},
        {"client_models.dat", fernhollow::tests::write_dat(fernhollow::tests::models_sized_spec()).bytes},
    };
}

}  // namespace

int main(int argc, char** argv)
{
    const std::span arguments{argv, static_cast<std::size_t>(argc)};
    const std::string_view option = arguments.size() == 3 ? arguments[1] : "";
    if (arguments.size() != 2 && option != "--seeds" && option != "--large" && option != "--many") {
        std::cerr << "usage: dat_samples [--seeds | --large | --many] <folder>\n";
        return 2;
    }
    const std::filesystem::path folder{arguments.back()};
    std::filesystem::create_directories(folder);
    const auto samples = option == "--seeds"   ? fuzz_seeds()
                         : option == "--large" ? large_samples()
                         : option == "--many"  ? many_samples()
                                               : session_samples();
    for (const auto& [name, bytes] : samples) {
        std::ofstream out{folder / name, std::ios::binary};
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::cerr << "dat_samples: cannot write " << (folder / name) << '\n';
            return 1;
        }
    }
    return 0;
}
