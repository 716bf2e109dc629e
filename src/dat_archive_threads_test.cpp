/*
 * Builds an archive, opens it once and has many threads walk and read it through the same object,
 * then compares what they saw with what was written. A reader fills its own Read and notes failure
 * in a flag, and the checks are made afterwards on the collected results.
 */
#include <fernhollow-tools/dat.hpp>

#include "at_once.hpp"
#include "dat_writer.hpp"
#include "scratch_folder.hpp"

#include <doctest/doctest.h>

#include <string>
#include <vector>

namespace {

// What one thread reads of the archive: every entry, then every file's contents, found and by entry.
struct Read {
    std::vector<fernhollow::DatEntry> entries;
    std::vector<std::string> contents;
    bool failed = false;
};

Read read_all(const fernhollow::DatArchive& archive)
{
    Read seen;
    const auto walk = archive.for_each_entry([&](const fernhollow::DatEntry& entry) { seen.entries.push_back(entry); });
    seen.failed = !walk;
    for (const auto& entry : seen.entries) {
        const auto found = archive.read(entry.id);
        const auto direct = archive.read(entry);
        // The order matters: both results are known to hold contents before either is
        // dereferenced.
        seen.failed = seen.failed || !found || !direct || *found != *direct;
        // A file that cannot be read is left out, so the contents then differ from the expected
        // ones as well.
        if (found) seen.contents.emplace_back(reinterpret_cast<const char*>(found->data()), found->size());
    }
    seen.failed = seen.failed || !archive.iteration();
    return seen;
}

}  // namespace

TEST_CASE("DatArchive: one archive read whole from many threads at once gives each the writer's bytes")
{
    const kilnpack::tests::ScratchFolder scratch;
    auto spec = fernhollow::tests::small_archive_spec(256);
    spec.scatter_seed = 21;
    const auto written = fernhollow::tests::write_dat(spec);
    scratch.file("shared.dat", written.bytes);
    const auto archive = fernhollow::DatArchive::open("shared.dat");
    REQUIRE(archive);

    const auto seen = fernhollow::tests::observed_at_once(8, 3, [&archive] { return read_all(*archive); });
    std::vector<std::string> expected;
    // The walk gives files by ascending id, so this comparison relies on the writer listing its
    // files in that order.
    for (const auto& file : written.files) expected.push_back(file.contents);
    for (const auto& read : seen) {
        CHECK_FALSE(read.failed);
        CHECK(read.entries.size() == written.files.size());
        CHECK(read.contents == expected);
    }
}
