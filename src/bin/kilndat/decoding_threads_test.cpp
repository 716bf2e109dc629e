// What extract --decode does on every CPU: files decoded side by side, each palette read once and shared,
// and the pass over the files finishing them in id order whatever the threads.
#include "bin/kilndat/decoding.hpp"
#include "bin/kilndat/each_file.hpp"
#include "tools/thread_pool.hpp"

#include "support/archive_in_memory.hpp"
#include "support/contents_samples.hpp"

#include <fernhollow-tools/dat_types.hpp>

#include <doctest/doctest.h>

#include <atomic>
#include <vector>

namespace sample = fernhollow::tests::contents_sample;

// Exercises decoding and the pass over files where threads share state. The first test decodes
// textures through one set of Decoders and compares them with textures decoded alone; the second
// runs each_selected_file with several thread counts and budgets. Both end by asking the budget
// what is still held.
TEST_CASE("textures decoded side by side, their palettes read once and shared, each as it is decoded alone")
{
    const auto bytes = fernhollow::tests::textures_sample();
    const auto archive = fernhollow::tests::open_in_memory(bytes);
    REQUIRE(archive);
    const kilndat::DamagedChains none;
    const std::vector<std::uint32_t> ids{sample::p8_texture, 0x0600000D, sample::dxt1_texture, sample::r8g8b8_texture};
    // Called on other threads too: nothing thrown, a failure is empty bytes.
    const auto decoded = [&](kilndat::Decoders& decoders, std::uint32_t id) {
        auto contents = archive->read(id);
        if (!contents) return std::vector<std::byte>{};
        auto file = kilndat::decode_file(fernhollow::DatFileType::Texture, id, std::move(*contents), decoders);
        return file ? std::move(file->bytes) : std::vector<std::byte>{};
    };
    std::vector<std::vector<std::byte>> alone;
    for (const auto id : ids) {
        // A budget, palettes and decoders of its own for each id, so that no reference picture
        // depends on a palette an earlier one left behind.
        kilndat::MemoryBudget budget{kilndat::files_in_hand_bytes};
        kilndat::ArchivePalettes palettes{{{"textures.dat", &*archive, &none}}, budget};
        kilndat::ModelSources models{{}, palettes, budget};
        kilndat::Decoders decoders{palettes, models};
        alone.push_back(decoded(decoders, id));
        CHECK_FALSE(alone.back().empty());
    }
    kilndat::MemoryBudget budget{kilndat::files_in_hand_bytes};
    kilndat::ArchivePalettes shared{{{"textures.dat", &*archive, &none}}, budget};
    kilndat::ModelSources models{{}, shared, budget};
    kilndat::Decoders decoders{shared, models};
    constexpr std::size_t rounds = 400;
    std::vector<std::vector<std::byte>> together(rounds);
    std::atomic<std::size_t> next{0};
    fernhollow::ThreadPool::shared().run(8, [&] {
        // The atomic counter hands each index out once, so no two threads write the same slot.
        // Each thread stops at its first index of 400 or more, which leaves the counter past 400
        // without harm.
        for (auto i = next++; i < rounds; i = next++) together[i] = decoded(decoders, ids[i % ids.size()]);
    });
    for (std::size_t i = 0; i < rounds; ++i) CHECK(together[i] == alone[i % ids.size()]);
    // The one palette, kept for the next texture, is all the budget holds once the textures are done.
    CHECK(budget.fits(kilndat::files_in_hand_bytes - (4 * sizeof(std::uint32_t))));
    // With the check above, this bounds what is held: more than nothing, and at most 16 bytes,
    // four colours of 4 bytes.
    CHECK_FALSE(budget.fits(kilndat::files_in_hand_bytes));
}

// The directory walk gives the expected order; each pass must then finish the same ids in that
// order, whichever thread prepared them.
TEST_CASE("a pass prepares files on many threads and finishes each in id order, on the calling thread alone")
{
    const auto bytes = fernhollow::tests::textures_sample();
    const auto archive = fernhollow::tests::open_in_memory(bytes);
    REQUIRE(archive);
    const kilndat::Selection everything;
    const std::string path = "textures.dat";
    std::vector<std::uint32_t> walked;
    REQUIRE(archive->for_each_entry([&](const fernhollow::DatEntry& entry) { walked.push_back(entry.id); }));
    // One thread has no helpers and keeps one file in hand; 2 and 8 threads may have up to 8 and
    // 32 in hand, where preparation can end out of order.
    for (const std::size_t threads : {1U, 2U, 8U}) {
        CAPTURE(threads);
        // A budget that holds one file at a time, and one that holds them all.
        for (const std::uint64_t room : {std::uint64_t{1}, kilndat::files_in_hand_bytes}) {
            kilndat::MemoryBudget budget{room};
            const kilndat::PassOver pass{.archive = *archive,
                                         .path = path,
                                         .selection = everything,
                                         .participle = "seen",
                                         .threads = threads,
                                         .budget = &budget};
            // Needs no lock, since only finishing steps touch it; the count below is atomic
            // because preparation runs on helpers too.
            std::vector<std::uint32_t> finished;
            std::atomic<std::size_t> prepared{0};
            const auto caller = std::this_thread::get_id();
            bool on_caller = true;
            const auto end = kilndat::each_selected_file(
                pass, [&](kilndat::SelectedFile& file) -> std::expected<kilndat::Finish, kilndat::PassedOver> {
                    ++prepared;
                    // The id and size are copied because the pass moves the file out of its queue
                    // before it calls this, and a reference to file would dangle.
                    return [&, id = file.entry.id, size = file.contents.size()] {
                        on_caller = on_caller && std::this_thread::get_id() == caller;
                        finished.push_back(id);
                        // Empty contents are accepted for the iteration record alone; for another
                        // file they return PassedOver, which sets end.faults and leaves end.done
                        // short.
                        return size > 0 || id == fernhollow::iteration_record_id ? kilndat::Finished::Done
                                                                                 : kilndat::Finished::PassedOver;
                    };
                });
            CHECK(finished == walked);
            CHECK(prepared == walked.size());
            CHECK(on_caller);
            CHECK(end.done == walked.size());
            CHECK_FALSE(end.faults);
            CHECK(budget.fits(room));  // all given back
        }
    }
}
