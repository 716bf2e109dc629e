/*
 * Builds small archives in memory, damages or alters some of them, and checks what
 * fernhollow::compare reports for each pair. The specs are edited before write_dat lays them out,
 * while faults and dates are patched into the written bytes afterwards. Most cases go through
 * compared(), which opens both sides and gathers the differences in the order they are told.
 * Expected differences are in ascending id order, and a fault is expected to end the comparison
 * with the index of the archive it lies in, 0 or 1.
 */
#include <fernhollow-tools/dat_compare.hpp>

#include "support/archive_in_memory.hpp"
#include "support/dat_writer.hpp"

#include <doctest/doctest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using fernhollow::DatDifferenceKind;
using fernhollow::tests::DatArchiveSpec;
using fernhollow::tests::EntryField;

namespace {

struct Compared {
    fernhollow::DatComparison comparison;
    std::vector<std::pair<DatDifferenceKind, std::uint32_t>> differences;
};

// Both archives must open, or the test case ends here, so a fault planted by a caller has to be
// one that shows only during the comparison. A failed comparison comes back as its error alone:
// the differences told before it are dropped with `result`.
std::expected<Compared, fernhollow::DatCompareError> compared(const std::string& first, const std::string& second)
{
    const auto a = fernhollow::tests::open_in_memory(first);
    const auto b = fernhollow::tests::open_in_memory(second);
    REQUIRE(a);
    REQUIRE(b);
    Compared result;
    const auto comparison = fernhollow::compare(*a, *b, [&](const fernhollow::DatDifference& difference) {
        // Each check is an implication, "not this kind, or the right sides are present". The extra
        // parentheses are needed because doctest cannot take apart an expression with || at its
        // top level.
        CHECK((difference.kind != DatDifferenceKind::OnlyInFirst || (difference.first && !difference.second)));
        CHECK((difference.kind != DatDifferenceKind::OnlyInSecond || (!difference.first && difference.second)));
        CHECK((difference.kind != DatDifferenceKind::Changed || (difference.first && difference.second)));
        result.differences.emplace_back(difference.kind, difference.id());
    });
    if (!comparison) return std::unexpected(comparison.error());
    result.comparison = *comparison;
    return result;
}

}  // namespace

TEST_CASE("compare: the same files laid out in other blocks and other trees are alike")
{
    for (const std::uint32_t block_size : {256U, 1024U}) {
        CAPTURE(block_size);
        auto one = fernhollow::tests::small_archive_spec(block_size);
        auto other = one;
        // Only the layout settings change from here on; ids and contents stay those of `one`, so a
        // reported difference could come only from the layout.
        other.scatter_seed = 9;
        other.node_capacity = 61;
        other.free_blocks = 4;
        const auto written = write_dat(one);
        const auto result = compared(written.bytes, write_dat(other).bytes);
        REQUIRE(result);
        CHECK(result->differences.empty());
        CHECK(result->comparison.same());
        CHECK(result->comparison.alike == written.files.size());
        CHECK(result->comparison.first_files == written.files.size());
        CHECK(result->comparison.second_files == written.files.size());
    }
}

TEST_CASE("compare: a tree 32 levels deep against a flat one holding the same files")
{
    // Without an iteration record the archive holds just the 63 files added below, which is what
    // the count of 63 alike at the end relies on.
    DatArchiveSpec deep{.block_size = 256, .iteration = std::nullopt, .lopsided = true};
    for (std::uint32_t id = 1; id <= 63; ++id)
        deep.files.push_back({id * 16, fernhollow::tests::pattern_bytes(id * 5, id)});
    auto flat = deep;
    flat.lopsided = false;
    const auto written = write_dat(deep);
    // Guards the premise: should the writer build a shallower tree, the comparison could pass
    // without having gone 32 levels down.
    REQUIRE(written.depth() == 32);
    const auto result = compared(written.bytes, write_dat(flat).bytes);
    REQUIRE(result);
    CHECK(result->differences.empty());
    CHECK(result->comparison.alike == 63);
}

TEST_CASE("compare: files only in one, files changed, and entries that differ only in their dates")
{
    DatArchiveSpec old_spec{.block_size = 256,
                            .files = {{0x01000001, "same"},
                                      {0x01000002, "gone"},
                                      {0x01000003, "before"},
                                      {0x01000004, std::string(900, 'z'), true},
                                      {0x01000005, "dated"},
                                      {0x01000006, std::string(700, 'q')}},
                            .node_capacity = 2};
    auto new_spec = old_spec;
    new_spec.scatter_seed = 4;
    // Changed in place: g++ 12 for Windows misjudges the bounds of strings built and moved in here.
    new_spec.files.erase(new_spec.files.begin() + 1);  // 0x01000002 gone
    // The erase moved the later files down one place: at(1) is now 0x01000003, at(2) is 0x01000004
    // and at(4) is 0x01000006. at(3), 0x01000005, keeps its contents and gets only another date
    // below.
    new_spec.files.at(1).contents = "after!";          // another size
    new_spec.files.at(2).compressed = false;           // the same contents, stored otherwise
    // With 700 bytes in blocks of 256 the last byte lies well past the first block, so equal sizes
    // and an equal beginning must not be enough to call the files alike.
    new_spec.files.at(4).contents.back() = 'r';        // the same size, one byte other
    new_spec.files.push_back({0x06000001, "new"});
    auto newer = write_dat(new_spec);
    newer.put_entry(0x01000005, EntryField::Date, 12345);
    const auto result = compared(write_dat(old_spec).bytes, newer.bytes);
    REQUIRE(result);
    using enum DatDifferenceKind;
    // Vector equality checks the order too: the kinds are mixed as their ids fall, not grouped.
    CHECK(result->differences == std::vector<std::pair<DatDifferenceKind, std::uint32_t>>{
                                     {OnlyInFirst, 0x01000002},
                                     {Changed, 0x01000003},
                                     {Changed, 0x01000004},
                                     {Changed, 0x01000006},
                                     {OnlyInSecond, 0x06000001},
                                 });
    CHECK(result->comparison.alike == 3);  // 0x01000001, 0x01000005 and the iteration record
    CHECK_FALSE(result->comparison.same());

    // This archive has no iteration record, so the one in `newer` counts as a difference as well:
    // 6 files (6 - 1 erased + 1 added) and 1 record make 7.
    const auto empty = write_dat(DatArchiveSpec{.iteration = std::nullopt}).bytes;
    const auto against_empty = compared(empty, newer.bytes);
    REQUIRE(against_empty);
    CHECK(against_empty->differences.size() == new_spec.files.size() + 1);
    CHECK(std::ranges::all_of(against_empty->differences, [](const auto& d) { return d.first == OnlyInSecond; }));
}

TEST_CASE("compare: a fault in either archive ends the comparison, naming the archive it is in")
{
    const auto sound = write_dat(fernhollow::tests::small_archive_spec(256));
    auto broken_chain = sound;
    // The first word of a block links to the next one; zero there ends the chain at the file's
    // second block, before its size is reached.
    broken_chain.put_u32(broken_chain.file(fernhollow::tests::small_archive::long_file).blocks.at(1), 0);
    auto broken_walk = sound;
    // The offset counts within the node's record, not the archive. It sets the entry count to 62,
    // which decode_node refuses as over its limit before it looks at an id.
    broken_walk.put_in_record(broken_walk.nodes.back().blocks, 248, 62);
    // A file that cannot be read is trouble wherever it is: of another size than the other archive's, held
    // by one archive alone, or compressed alike in both but not inflating.
    auto longer = sound;
    // The entry now claims 1000 bytes more than its chain carries. That is over three blocks of
    // 256, so spare room in the last block cannot hide it.
    longer.put_entry(fernhollow::tests::small_archive::long_file, EntryField::Size,
                     sound.file(fernhollow::tests::small_archive::long_file).size + 1000);
    auto extra_spec = fernhollow::tests::small_archive_spec(256);
    extra_spec.files.push_back({0x0A000001, fernhollow::tests::pattern_bytes(900, 21)});
    auto extra = write_dat(extra_spec);
    extra.put_u32(extra.file(0x0A000001).blocks.at(0), 0);
    auto stream = sound;
    // The 4 steps over the block's link, so the chain stays whole and only the stored stream is
    // damaged.
    stream.put_u32(stream.file(fernhollow::tests::small_archive::compressed_file).blocks.at(0) + 4 + 6, 0xDEADBEEF);
    struct Row {
        std::string first, second;
        std::size_t archive;
        std::string_view says;
    };
    // `archive` is the side expected to be blamed, so swapped pairs expect the other index. In the
    // last row both sides hold the same damaged bytes: being identical does not make them alike,
    // and the first archive is named.
    const std::vector<Row> table{
        {broken_chain.bytes, sound.bytes, 0, "chain ends at the block"},
        {sound.bytes, broken_chain.bytes, 1, "chain ends at the block"},
        {sound.bytes, broken_walk.bytes, 1, "holds 62 entries"},
        {broken_walk.bytes, sound.bytes, 0, "holds 62 entries"},
        {sound.bytes, longer.bytes, 1, "file 0x02000001's chain ends at the block"},
        {sound.bytes, extra.bytes, 1, "file 0x0A000001's chain ends at the block"},
        {extra.bytes, sound.bytes, 0, "file 0x0A000001's chain ends at the block"},
        {stream.bytes, stream.bytes, 0, "DecompressionFailed(67108865)"},
    };
    for (const auto& row : table) {
        CAPTURE(row.says);
        CAPTURE(row.archive);
        const auto result = compared(row.first, row.second);
        REQUIRE_FALSE(result);
        CHECK(result.error().archive == row.archive);
        CHECK(fernhollow::to_string(result.error().error).find(row.says) != std::string::npos);
    }
}

TEST_CASE("compare: nothing after the first fault in id order is handed on, whatever differs after it")
{
    auto spec = fernhollow::tests::small_archive_spec(256);
    const auto sound = write_dat(spec);
    auto later_changed = spec;
    later_changed.files.back().contents += "x";  // 0x0E000007, after the damaged file
    later_changed.files.push_back({0x7F000001, "only in the second"});
    auto broken = write_dat(later_changed);
    broken.put_u32(broken.file(fernhollow::tests::small_archive::long_file).blocks.at(1), 0);
    // Opened here instead of through compared(), which would lose the differences told before the
    // failure, the very thing checked at the end.
    const auto a = fernhollow::tests::open_in_memory(sound.bytes);
    const auto b = fernhollow::tests::open_in_memory(broken.bytes);
    REQUIRE(a);
    REQUIRE(b);
    std::vector<std::uint32_t> told;
    const auto comparison =
        fernhollow::compare(*a, *b, [&](const fernhollow::DatDifference& d) { told.push_back(d.id()); });
    REQUIRE_FALSE(comparison);
    CHECK(comparison.error().archive == 1);
    CHECK(fernhollow::to_string(comparison.error().error).find("file 0x02000001") != std::string::npos);
    // Neither the damaged file 0x02000001 nor the real differences at 0x0E000007 and 0x7F000001
    // may have reached the callback, since both of those come later in id order.
    CHECK(told.empty());
}
