// The one walk of the directory, as every path that reads the directory takes it: the reader's walk that
// stops at a fault, the walk that passes over faults, the lookup, the comparison and verification.
#include <fernhollow-tools/dat_compare.hpp>
#include <fernhollow-tools/dat_verify.hpp>

#include "support/archive_in_memory.hpp"
#include "support/dat_writer.hpp"
#include "support/planted_faults.hpp"
#include "tools/hex.hpp"

#include <doctest/doctest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

using fernhollow::DatArchive;
using fernhollow::DatDirectoryFault;
using fernhollow::DatEntry;
using fernhollow::DatError;
using fernhollow::tests::EntryField;
using fernhollow::tests::FaultStep;
using fernhollow::tests::WrittenArchive;

namespace {

// The string must outlive the archive.
DatArchive opened(const std::string& bytes)
{
    auto archive = fernhollow::tests::open_in_memory(bytes);
    REQUIRE(archive);
    return std::move(*archive);
}

struct PassedOver {
    std::vector<DatEntry> entries;
    std::vector<DatDirectoryFault> faults;
};

PassedOver walked_past_faults(const DatArchive& archive)
{
    PassedOver walk;
    const auto walked = archive.for_each_entry([&](const DatEntry& entry) { walk.entries.push_back(entry); },
                                               [&](const DatDirectoryFault& fault) { walk.faults.push_back(fault); });
    REQUIRE(walked);
    return walk;
}

// What verification says of a fault of the directory: the reader's words for it.
std::string verification_words(const DatError& error)
{
    if (std::holds_alternative<DatError::DuplicateId>(error.value))
        return "the archive " + fernhollow::predicate(error);
    return std::get<DatError::Corruption>(error.value).detail;
}

}  // namespace

TEST_CASE("directory: each fault of the directory is the same fault, at the same place, from every path")
{
    for (const std::uint32_t block_size : {256U, 1024U}) {
        const auto sound = write_dat(fernhollow::tests::planted_faults_spec(block_size));
        const auto original = opened(sound.bytes);
        for (const auto& planted : fernhollow::tests::planted_faults()) {
            if (planted.step != FaultStep::Walk) continue;
            CAPTURE(block_size);
            CAPTURE(planted.name);
            auto written = sound;
            planted.plant(written);
            const auto archive = opened(written.bytes);

            const auto stopped = archive.for_each_entry([](const DatEntry&) {});
            REQUIRE_FALSE(stopped);
            const auto& fault = stopped.error();
            CAPTURE(fernhollow::to_string(fault));

            // Passing over faults, the first is the one the walk stops at.
            const auto passed = walked_past_faults(archive);
            REQUIRE_FALSE(passed.faults.empty());
            CHECK(passed.faults.front().error == fault);
            const auto offset = passed.faults.front().offset;

            // The lookup of every id finds its entry or one of those faults, the first among them.
            bool first_found = false;
            for (const auto& file : written.files) {
                const auto found = archive.find(file.id);
                if (found) {
                    CHECK(found->id == file.id);
                    continue;
                }
                CHECK(std::ranges::find(passed.faults, found.error(), &DatDirectoryFault::error) !=
                      passed.faults.end());
                first_found = first_found || found.error() == fault;
            }
            CHECK(first_found);

            const auto compared = fernhollow::compare(archive, original, [](const auto&) {});
            REQUIRE_FALSE(compared);
            CHECK(compared.error() == fernhollow::DatCompareError{0, fault});

            const auto verification = fernhollow::verify(archive);
            REQUIRE(verification);
            CHECK(std::ranges::any_of(verification->faults, [&](const fernhollow::DatFault& said) {
                return said.kind == fernhollow::DatFaultKind::Damage && said.offset == offset &&
                       said.what == verification_words(fault);
            }));
        }
    }
}

TEST_CASE("directory: past a bad entry or a bad child slot, the walk gives the rest and the lookup finds it")
{
    using fernhollow::tests::small_archive::long_file;
    for (const std::uint32_t block_size : {256U, 1024U}) {
        CAPTURE(block_size);
        auto spec = fernhollow::tests::small_archive_spec(block_size);
        spec.node_capacity = 3;
        const auto sound = write_dat(spec);
        REQUIRE(sound.nodes.front().children.size() >= 2);

        // An entry whose size runs past the file: that entry named, every other given and found.
        auto bad_entry = sound;
        bad_entry.put_entry(long_file, EntryField::Size, 0xFFFFFFF0);
        const auto archive = opened(bad_entry.bytes);
        const auto passed = walked_past_faults(archive);
        REQUIRE(passed.faults.size() == 1);
        CHECK(passed.faults.front().file_id == long_file);
        CHECK(passed.faults.front().offset == sound.file(long_file).offset);
        CHECK(passed.entries.size() == sound.files.size() - 1);
        for (const auto& file : sound.files) {
            if (file.id != long_file) CHECK(archive.read(file.id));
        }
        CHECK_FALSE(archive.find(long_file));

        // The root's last child slot past the end: that subtree passed over, the root's entries and the
        // other subtrees given, and verification reads them.
        auto bad_slot = sound;
        const auto& root = sound.nodes.front();
        bad_slot.put_in_record(root.blocks, 4 * root.ids.size(), static_cast<std::uint32_t>(sound.bytes.size()));
        const auto slotted = opened(bad_slot.bytes);
        const auto past_slot = walked_past_faults(slotted);
        REQUIRE(past_slot.faults.size() == 1);
        CHECK(past_slot.faults.front().offset == root.offset);
        const auto lost =
            std::ranges::count_if(sound.files, [&](const auto& file) { return file.id > root.ids.back(); });
        CHECK(lost > 0);
        CHECK(past_slot.entries.size() == sound.files.size() - static_cast<std::size_t>(lost));
        CHECK(slotted.find(root.ids.back()));
        CHECK(slotted.find(sound.files.front().id));
        CHECK_FALSE(slotted.find(sound.files.back().id));
        const auto verification = fernhollow::verify(slotted);
        REQUIRE(verification);
        CHECK(verification->files == past_slot.entries.size());
    }
}
