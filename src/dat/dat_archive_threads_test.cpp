#include <fernhollow-tools/dat.hpp>
#include <fernhollow-tools/dat_compare.hpp>
#include <fernhollow-tools/dat_verify.hpp>

#include "support/archive_in_memory.hpp"
#include "support/at_once.hpp"
#include "support/dat_writer.hpp"
#include "support/scratch_folder.hpp"

#include <doctest/doctest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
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
        seen.failed = seen.failed || !found || !direct || *found != *direct;
        if (found) seen.contents.emplace_back(reinterpret_cast<const char*>(found->data()), found->size());
    }
    seen.failed = seen.failed || !archive.iteration();
    return seen;
}

}  // namespace

TEST_CASE("DatArchive: one archive read whole from many threads at once gives each the writer's bytes")
{
    auto spec = fernhollow::tests::small_archive_spec(256);
    spec.scatter_seed = 21;
    const auto written = fernhollow::tests::write_dat(spec);
    const auto archive = fernhollow::tests::open_in_memory(written.bytes);
    REQUIRE(archive);

    const auto seen = fernhollow::tests::observed_at_once(8, 3, [&archive] { return read_all(*archive); });
    std::vector<std::string> expected;
    for (const auto& file : written.files) expected.push_back(file.contents);
    for (const auto& read : seen) {
        CHECK_FALSE(read.failed);
        CHECK(read.entries.size() == written.files.size());
        CHECK(read.contents == expected);
    }
}

namespace {

using fernhollow::tests::WrittenArchive;

// A place in the archive and the values another program writes there in turn.
struct Rewrite {
    std::size_t at;
    std::vector<std::uint32_t> values;
};

// Where byte `at` of the record whose chain is `blocks` lies in the file.
std::size_t in_record(const WrittenArchive& archive, const std::vector<std::uint32_t>& blocks, std::size_t at)
{
    const std::size_t payload = archive.block_size() - 4;
    return blocks.at(at / payload) + 4 + (at % payload);
}

// Links, counts and sizes of a file's chain and of the directory: each of them first as it is, then lying.
std::vector<Rewrite> rewrites(const WrittenArchive& archive)
{
    const auto end = static_cast<std::uint32_t>(archive.bytes.size());
    const auto& file = archive.file(0x02000001);  // several blocks
    const auto& compressed = archive.file(0x04000001);
    const auto& root = archive.nodes.front();
    const auto& child = archive.nodes.at(1);
    const auto u32 = [&](std::size_t at) { return archive.u32_at(at); };
    const std::vector<std::uint32_t> links{0, 0x7FFFFC00, 0x80000000, end, file.blocks.at(0), file.blocks.at(2) + 4};
    const auto with = [](std::uint32_t first, std::vector<std::uint32_t> rest) {
        rest.insert(rest.begin(), first);
        return rest;
    };
    std::vector<Rewrite> places{
        {file.blocks.at(1), with(file.blocks.at(2), links)},
        {child.blocks.at(0), with(child.blocks.at(1), links)},
        {in_record(archive, root.blocks, 4), with(root.children.at(1), {0, end, root.offset, child.offset, 7})},
        {in_record(archive, root.blocks, 248), with(u32(in_record(archive, root.blocks, 248)), {0, 62, 0xFFFFFFFF, 1})},
        {in_record(archive, child.blocks, 248), with(u32(in_record(archive, child.blocks, 248)), {0, 61, 2})},
        {compressed.blocks.at(0) + 4, {3000, 0xFFFFFFFF, 2999, 0}},
    };
    for (const auto field : {fernhollow::tests::EntryField::Offset, fernhollow::tests::EntryField::Size}) {
        const auto& entry = archive.file(0x02000001);
        const auto at = in_record(archive, archive.nodes.at(entry.node).blocks,
                                  entry.entry_at + (static_cast<std::size_t>(field) * 4));
        places.push_back({at, with(u32(at), {0, 0xFFFFFFF0, end - 4, file.blocks.at(1)})});
    }
    return places;
}

void write_u32(std::fstream& file, std::size_t at, std::uint32_t value)
{
    const std::array<char, 4> bytes{static_cast<char>(value & 0xFFU), static_cast<char>((value >> 8U) & 0xFFU),
                                    static_cast<char>((value >> 16U) & 0xFFU), static_cast<char>(value >> 24U)};
    file.seekp(static_cast<std::streamoff>(at));
    file.write(bytes.data(), bytes.size());
    file.flush();
}

}  // namespace

TEST_CASE("DatArchive: an archive rewritten by another program while threads read it gives bytes or errors")
{
    const fernhollow::tests::ScratchFolder scratch;
    for (const std::uint32_t block_size : {256U, 1024U}) {
        CAPTURE(block_size);
        auto spec = fernhollow::tests::small_archive_spec(block_size);
        spec.scatter_seed = 9;
        const auto written = fernhollow::tests::write_dat(spec);
        scratch.file("changing.dat", written.bytes);
        const auto archive = fernhollow::DatArchive::open("changing.dat");
        REQUIRE(archive);
        // Through a descriptor of its own, as another program would: never through the reader's mapping.
        std::fstream other{"changing.dat", std::ios::in | std::ios::out | std::ios::binary};
        REQUIRE(other);

        std::atomic<bool> done{false};
        std::vector<std::thread> readers;
        std::atomic<int> rounds{0};
        for (int i = 0; i < 3; ++i) {
            readers.emplace_back([&] {
                while (!done) {
                    read_all(*archive);  // a value or an error each time: what matters is that it returns
                    ++rounds;
                }
            });
        }
        const auto places = rewrites(written);
        for (int pass = 0; pass < 20000 || rounds < 3000; ++pass) {
            for (const auto& place : places) {
                write_u32(other, place.at, place.values.at(static_cast<std::size_t>(pass) % place.values.size()));
            }
        }
        done = true;
        for (auto& reader : readers) reader.join();

        // The rewrites reached the reader: a count of 62 in the root is seen, and the file as it was reads whole.
        write_u32(other, places.at(3).at, 62);
        CHECK_FALSE(archive->for_each_entry([](const fernhollow::DatEntry&) {}));
        for (const auto& place : places) write_u32(other, place.at, place.values.front());
        const auto seen = read_all(*archive);
        CHECK_FALSE(seen.failed);
        CHECK(seen.entries.size() == written.files.size());
    }
}

TEST_CASE("verify: files read on many threads at once give the same faults, in the same order, every time")
{
    auto spec = fernhollow::tests::small_archive_spec(256);
    spec.scatter_seed = 6;
    spec.free_blocks = 2;
    auto written = fernhollow::tests::write_dat(spec);
    // Damage in several files, for threads to find side by side; the blocks after each break are lost.
    for (const auto& file : written.files) {
        if (file.blocks.size() == 2) written.put_u32(file.blocks.front(), 0);
    }
    const auto archive = fernhollow::tests::open_in_memory(written.bytes);
    REQUIRE(archive);
    const auto first = fernhollow::verify(*archive, {.threads = 1});
    REQUIRE(first);
    CHECK(first->damage >= 2);
    CHECK(first->warnings == 1);
    for (const unsigned threads : {2U, 4U, 8U}) {
        CAPTURE(threads);
        const auto again = fernhollow::verify(*archive, {.threads = threads});
        REQUIRE(again);
        CHECK(again->faults == first->faults);
        CHECK(again->files == first->files);
    }
}

TEST_CASE("compare: files compared on every core are told in id order, each difference once, every time")
{
    // Enough files in both for several threads to share each batch, in other blocks in each archive, and
    // of other block sizes, so that their pieces do not line up.
    fernhollow::tests::DatArchiveSpec old_spec{.block_size = 256, .node_capacity = 8, .scatter_seed = 4};
    for (std::uint32_t i = 0; i < 600; ++i) {
        old_spec.files.push_back({0x06000000U + i, fernhollow::tests::pattern_bytes(100 + (i * 37U) % 3000, i)});
    }
    auto new_spec = old_spec;
    new_spec.block_size = 1024;
    new_spec.scatter_seed = 9;
    std::vector<std::uint32_t> changed;
    for (std::uint32_t i = 5; i < 600; i += 97) {
        new_spec.files.at(i).contents.back() ^= 1;  // the last byte: each piece before it alike
        changed.push_back(0x06000000U + i);
    }
    const auto old_bytes = fernhollow::tests::write_dat(old_spec).bytes;
    const auto new_bytes = fernhollow::tests::write_dat(new_spec).bytes;
    const auto old_archive = fernhollow::tests::open_in_memory(old_bytes);
    const auto new_archive = fernhollow::tests::open_in_memory(new_bytes);
    REQUIRE(old_archive);
    REQUIRE(new_archive);
    for (int run = 0; run < 5; ++run) {
        std::vector<std::uint32_t> told;
        const auto compared = fernhollow::compare(*old_archive, *new_archive,
                                                  [&](const fernhollow::DatDifference& d) { told.push_back(d.id()); });
        REQUIRE(compared);
        CHECK(told == changed);
        CHECK(compared->alike + changed.size() == compared->first_files);  // the iteration record among them
    }
}
