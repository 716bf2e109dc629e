// What extract --decode does on every core: files decoded side by side, their palettes found on one shelf.
#include "bin/kilndat/decoded_file.hpp"
#include "bin/kilndat/side_by_side.hpp"

#include "support/archive_in_memory.hpp"
#include "support/contents_samples.hpp"

#include <fernhollow-tools/dat_types.hpp>

#include <doctest/doctest.h>

#include <atomic>
#include <vector>

namespace sample = fernhollow::tests::contents_sample;

// Decodes four textures one at a time, each with a new shelf, then decodes them again in 400
// side-by-side calls that share one shelf, and compares the bytes. The lone results are the
// reference, so a palette mixed up or half read between threads shows as a difference.
TEST_CASE("textures decoded side by side, their palettes from one shelf, each as it is decoded alone")
{
    const auto bytes = fernhollow::tests::textures_sample();
    const auto archive = fernhollow::tests::open_in_memory(bytes);
    REQUIRE(archive);
    const std::vector<std::uint32_t> ids{sample::p8_texture, 0x0600000D, sample::dxt1_texture, sample::r8g8b8_texture};
    // Called on other threads too: nothing thrown, a failure is empty bytes.
    const auto decoded = [&](kilndat::PaletteShelf& shelf, std::uint32_t id) {
        auto contents = archive->read(id);
        if (!contents) return std::vector<std::byte>{};
        auto file = kilndat::decode_file(fernhollow::DatFileType::Texture, id, std::move(*contents), shelf);
        return file ? std::move(file->bytes) : std::vector<std::byte>{};
    };
    std::vector<std::vector<std::byte>> alone;
    for (const auto id : ids) {
        kilndat::PaletteShelf shelf{{{"textures.dat", &*archive}}};
        alone.push_back(decoded(shelf, id));
        // A failure is empty bytes in both runs, and two failures would compare equal; this makes
        // sure that the reference is a real picture.
        CHECK_FALSE(alone.back().empty());
    }
    kilndat::PaletteShelf shared{{{"textures.dat", &*archive}}};
    constexpr std::size_t rounds = 400;
    std::vector<std::vector<std::byte>> together(rounds);
    std::atomic<std::size_t> done{0};
    kilndat::side_by_side(rounds, [&](std::size_t i) {
        // Each call writes only its own slot of a vector sized beforehand, so no lock is needed;
        // slot 5 gets ids[1].
        together[i] = decoded(shared, ids[i % ids.size()]);
        ++done;
    });
    CHECK(done == rounds);
    for (std::size_t i = 0; i < rounds; ++i) CHECK(together[i] == alone[i % ids.size()]);
}
