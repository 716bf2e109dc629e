#include <fernhollow-tools/dat.hpp>

#include "dat_writer.hpp"
#include "path_text.hpp"
#include "platform_facts.hpp"
#include "scratch_folder.hpp"

#include <doctest/doctest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

using fernhollow::DatArchive;
using fernhollow::DatEntry;
using fernhollow::DatError;
using fernhollow::tests::DatArchiveSpec;
using fernhollow::tests::EntryField;
using fernhollow::tests::WrittenArchive;
using fernhollow::tests::WrittenNode;
using fernhollow::tests::small_archive::compressed_file;
using fernhollow::tests::small_archive::long_file;
using kilnpack::tests::ScratchFolder;

namespace {

std::string text_of(const std::vector<std::byte>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

DatArchive open_saved(const ScratchFolder& scratch, const std::string& bytes, std::string_view name = "a.dat")
{
    scratch.file(name, bytes);
    auto archive = DatArchive::open(fernhollow::path_from_utf8(std::string{name}));
    if (!archive) FAIL("the archive should open: " << fernhollow::to_string(archive.error()));
    return std::move(*archive);
}

std::vector<DatEntry> walked(const DatArchive& archive)
{
    std::vector<DatEntry> entries;
    const auto walk = archive.for_each_entry([&](const DatEntry& entry) { entries.push_back(entry); });
    if (!walk) FAIL("the walk should succeed: " << fernhollow::to_string(walk.error()));
    return entries;
}

// Everything the writer put in, read back through every member.
void check_reads_back(const DatArchive& archive, const WrittenArchive& written)
{
    const auto entries = walked(archive);
    REQUIRE(entries.size() == written.files.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& file = written.files[i];
        CAPTURE(file.id);
        CHECK(entries[i] == DatEntry{file.flags, file.id, file.offset, file.size, file.date, file.iteration});
        const auto found = archive.find(file.id);
        REQUIRE(found);
        CHECK(*found == entries[i]);
        const auto contents = archive.read(file.id);
        REQUIRE(contents);
        CHECK(text_of(*contents) == file.contents);
        const auto by_entry = archive.read(entries[i]);
        REQUIRE(by_entry);
        CHECK(*by_entry == *contents);
    }
    // Ids below, between and above those held are not found, wherever the lookup ends.
    for (const std::uint32_t absent : {0U, 0x01000000U, 0x03000000U, 0xFFFFFFFFU}) {
        if (std::ranges::find(written.files, absent, &fernhollow::tests::WrittenFile::id) != written.files.end())
            continue;
        CAPTURE(absent);
        CHECK(archive.find(absent).error() == DatError{DatError::NotFound{absent}});
        CHECK(archive.read(absent).error() == DatError{DatError::NotFound{absent}});
    }
}

}  // namespace

TEST_CASE("DatArchive: every valid archive reads back byte for byte, entries in ascending order")
{
    const ScratchFolder scratch;
    struct Row {
        std::uint32_t block_size;
        std::size_t node_capacity;
        std::uint32_t scatter_seed;
        bool editor_fill;
        std::size_t free_blocks;
    };
    const std::vector<Row> table{
        {1024, 3, 0, false, 0}, {1024, 3, 5, true, 4},   {256, 3, 0, false, 0}, {256, 2, 11, false, 3},
        {256, 61, 13, true, 0}, {1024, 61, 0, false, 1}, {256, 4, 17, true, 2},
    };
    for (const auto& row : table) {
        CAPTURE(row.block_size);
        CAPTURE(row.node_capacity);
        CAPTURE(row.scatter_seed);
        auto spec = fernhollow::tests::small_archive_spec(row.block_size);
        spec.node_capacity = row.node_capacity;
        spec.scatter_seed = row.scatter_seed;
        spec.editor_fill = row.editor_fill;
        spec.free_blocks = row.free_blocks;
        const auto written = fernhollow::tests::write_dat(spec);
        if (row.node_capacity <= 3) CHECK(written.depth() >= 3);
        const auto archive = open_saved(scratch, written.bytes);
        CHECK(archive.header().block_size == row.block_size);
        CHECK(archive.header().file_size == written.bytes.size());
        CHECK(archive.header().directory_root == written.nodes.front().offset);
        CHECK(archive.header().free_count == row.free_blocks);
        CHECK(fernhollow::kind_of(archive.header()) == fernhollow::DatKind::Portal);
        check_reads_back(archive, written);
        const auto iteration = archive.iteration();
        REQUIRE(iteration);
        CHECK(iteration->number == 2072);
        CHECK(iteration->complete);
    }
}

TEST_CASE("DatArchive: the iteration, a directory of one entry or none, a lopsided tree at the depth allowed")
{
    const ScratchFolder scratch;
    DatArchiveSpec patched{.files = {{0x01000001, "x"}}, .iteration = fernhollow::tests::IterationSpec{994, false}};
    const auto in_part = open_saved(scratch, write_dat(patched).bytes);
    const auto iteration = in_part.iteration();
    REQUIRE(iteration);
    CHECK(iteration->number == 994);
    CHECK_FALSE(iteration->complete);

    const auto empty = open_saved(scratch, write_dat(DatArchiveSpec{.iteration = std::nullopt}).bytes, "empty.dat");
    CHECK(walked(empty).empty());
    CHECK(empty.iteration().error() == DatError{DatError::NotFound{fernhollow::iteration_record_id}});

    // 63 files in a tree leaning right make 32 levels: the deepest walk and lookup allowed.
    DatArchiveSpec deep{.block_size = 256, .iteration = std::nullopt, .lopsided = true};
    for (std::uint32_t id = 1; id <= 63; ++id)
        deep.files.push_back({id * 16, fernhollow::tests::pattern_bytes(id, id)});
    const auto written = write_dat(deep);
    REQUIRE(written.depth() == 32);
    check_reads_back(open_saved(scratch, written.bytes, "deep.dat"), written);
}

TEST_CASE("DatArchive: a file is opened by any name, and one that cannot be is a PathError naming it")
{
    const ScratchFolder scratch;
    const auto written = write_dat(fernhollow::tests::small_archive_spec());
    check_reads_back(open_saved(scratch, written.bytes, "caf\u00e9 \u6f22\u5b57.dat"), written);

    scratch.folder("folder.dat");
    for (const auto* name : {"missing.dat", "folder.dat"}) {
        CAPTURE(name);
        const auto opened = DatArchive::open(name);
        REQUIRE_FALSE(opened);
        const auto* path_error = std::get_if<DatError::PathError>(&opened.error().value);
        REQUIRE(path_error != nullptr);
        CHECK(path_error->path == name);
        CHECK(path_error->source);
    }

    // A device would never end: refused as what it is, not as an operation the system lacks.
    const std::string device{kilnpack::tests::this_platform.null_device};
    const auto opened = DatArchive::open(device);
    REQUIRE_FALSE(opened);
    CHECK(fernhollow::predicate(opened.error()) == "cannot be opened: not a regular file");
    const auto* path_error = std::get_if<DatError::PathError>(&opened.error().value);
    REQUIRE(path_error != nullptr);
    CHECK(path_error->source == std::errc::not_supported);
}

namespace {

enum class Step { Open, Walk, Read };

struct Outcome {
    Step step;
    DatError error;
};

// The first fault the archive's bytes show, and at which step: open, the walk, or reading every file
// (the iteration record among them) once the walk has found them all.
std::optional<Outcome> first_fault(const ScratchFolder& scratch, const std::string& bytes)
{
    scratch.file("damaged.dat", bytes);
    auto archive = DatArchive::open("damaged.dat");
    if (!archive) return Outcome{Step::Open, archive.error()};
    std::vector<DatEntry> entries;
    if (auto walk = archive->for_each_entry([&](const DatEntry& entry) { entries.push_back(entry); }); !walk) {
        return Outcome{Step::Walk, walk.error()};
    }
    for (const auto& entry : entries) {
        if (auto read = archive->read(entry.id); !read) return Outcome{Step::Read, read.error()};
    }
    if (auto iteration = archive->iteration(); !iteration) return Outcome{Step::Read, iteration.error()};
    return std::nullopt;
}

std::uint32_t past_end(const WrittenArchive& archive)
{
    return static_cast<std::uint32_t>(archive.bytes.size());
}

}  // namespace

TEST_CASE("DatArchive: every planted fault is its error no later than the step where it shows")
{
    using Plant = std::function<void(WrittenArchive&)>;
    struct Fault {
        std::string_view name;
        Plant plant;
        Step step;
        std::size_t variant;  // the index of the DatError variant
        std::string_view says;
    };
    constexpr std::size_t binary_read = 1, duplicate = 3, invalid_magic = 5, unsupported = 6, corruption = 8,
                          decompression = 9;
    const auto header = [](std::size_t field, std::uint32_t value) {
        return [=](WrittenArchive& a) { a.put_u32(WrittenArchive::header_at + field, value); };
    };
    const auto link_of = [](std::uint32_t id, std::size_t block,
                            std::function<std::uint32_t(const WrittenArchive&)> to) {
        return [=](WrittenArchive& a) { a.put_u32(a.file(id).blocks.at(block), to(a)); };
    };
    const auto entry = [](std::uint32_t id, EntryField field, std::uint32_t value) {
        return [=](WrittenArchive& a) { a.put_entry(id, field, value); };
    };
    // The first leaf below the root, and the root itself.
    const auto leaf = [](const WrittenArchive& a) -> const WrittenNode& {
        return *std::ranges::find_if(a.nodes, [](const auto& node) { return node.children.empty(); });
    };
    const auto node_u32 = [](std::function<const WrittenNode&(const WrittenArchive&)> which, std::size_t at,
                             std::function<std::uint32_t(const WrittenArchive&)> value) {
        return [=](WrittenArchive& a) { a.put_in_record(which(a).blocks, at, value(a)); };
    };
    const auto root = [](const WrittenArchive& a) -> const WrittenNode& { return a.nodes.front(); };
    // The link of the first block of the root's first child, which the walk reads beside its siblings.
    const auto child_link = [](std::function<std::uint32_t(const WrittenArchive&)> to) {
        return [=](WrittenArchive& a) { a.put_u32(a.nodes.at(1).blocks.front(), to(a)); };
    };
    const auto fixed = [](std::uint32_t value) { return [=](const WrittenArchive&) { return value; }; };
    // A u32 at `at` in a compressed file's stored bytes: its length at 0, its stream from 4.
    const auto compressed_u32 = [](std::size_t at, std::uint32_t value) {
        return [=](WrittenArchive& a) { a.put_u32(a.file(compressed_file).blocks.at(0) + 4 + at, value); };
    };
    const std::vector<Fault> faults{
        {"no signature at 0x140", header(0, 0x58505121), Step::Open, invalid_magic, R"(InvalidMagic("21 51 50 58"))"},
        {"the older layout",
         [](WrittenArchive& a) {
             a.put_u32(WrittenArchive::header_at, 0);
             a.put_u32(0x12C, 0x5442);
             a.put_u32(0x138, 1234);
         },
         Step::Open, unsupported, "UnsupportedVersion(1234)"},
        {"the file cut short by a byte", [](WrittenArchive& a) { a.bytes.pop_back(); }, Step::Open, binary_read,
         "the file holds"},
        {"a file shorter than a header", [](WrittenArchive& a) { a.bytes.resize(399); }, Step::Open, binary_read,
         "an archive's header ends at byte 400, the file holds 399"},
        // Too short for a header, and no archive's signature where it would be: not an archive at all.
        {"a short text", [](WrittenArchive& a) { a.bytes.assign(330, 't'); }, Step::Open, invalid_magic,
         R"(InvalidMagic("74 74 74 74"))"},
        {"a file ending inside the signature's place", [](WrittenArchive& a) { a.bytes.resize(0x142); }, Step::Open,
         invalid_magic, R"(InvalidMagic("42 54"))"},
        {"a block size of 0", header(4, 0), Step::Open, corruption, "block size of 0"},
        {"a block size not a power of two", header(4, 1000), Step::Open, corruption, "block size of 1000"},
        {"the root inside the header", header(0x20, 0), Step::Open, corruption,
         "root is at 0x0, which is inside the header"},
        {"the root past the end", [](WrittenArchive& a) { a.put_u32(0x160, past_end(a)); }, Step::Open, corruption,
         "past the end"},
        {"the root between blocks", [](WrittenArchive& a) { a.put_u32(0x160, a.nodes.front().offset + 8); }, Step::Open,
         corruption, "not a multiple of the block size"},

        {"a node with 62 entries", node_u32(root, 248, fixed(62)), Step::Walk, corruption,
         "holds 62 entries, more than 61"},
        {"a node below the root with none", node_u32(leaf, 248, fixed(0)), Step::Walk, corruption, "holds no entries"},
        {"a child that is the root: a loop",
         node_u32(root, 4, [](const WrittenArchive& a) { return a.nodes.front().offset; }), Step::Walk, corruption,
         "leads back to the node at"},
        {"a child that is its own parent's sibling",
         node_u32(root, 0, [](const WrittenArchive& a) { return a.nodes.front().children.at(1); }), Step::Walk,
         corruption, "outside the ids its parent leads to"},
        {"a child slot of 0 in an inner node", node_u32(root, 4, fixed(0)), Step::Walk, corruption,
         "gives child 1 at 0x0, which is inside the header"},
        {"a child slot past the end", node_u32(root, 4, past_end), Step::Walk, corruption,
         "past the end of the archive"},
        {"ids out of order in a node",
         [](WrittenArchive& a) {
             const auto& node = *std::ranges::find_if(a.nodes, [](const auto& n) { return n.ids.size() >= 2; });
             a.put_entry(node.ids[1], EntryField::Id, node.ids[0] - 1);
         },
         Step::Walk, corruption, "out of order"},
        {"an id twice in a node",
         [](WrittenArchive& a) {
             const auto& node = *std::ranges::find_if(a.nodes, [](const auto& n) { return n.ids.size() >= 2; });
             a.put_entry(node.ids[1], EntryField::Id, node.ids[0]);
         },
         Step::Walk, duplicate, "DuplicateId("},
        {"an id of a child equal to its parent's",
         [](WrittenArchive& a) {
             const auto& child = *std::ranges::find(a.nodes, a.nodes.front().children.at(0), &WrittenNode::offset);
             a.put_entry(child.ids.back(), EntryField::Id, a.nodes.front().ids.at(0));
         },
         Step::Walk, duplicate, "DuplicateId("},
        {"an id of a leaf above its parent's",
         [leaf](WrittenArchive& a) { a.put_entry(leaf(a).ids.back(), EntryField::Id, 0xFFFFFFFD); }, Step::Walk,
         corruption, "outside the ids its parent leads to"},
        {"a file starting between blocks",
         [](WrittenArchive& a) { a.put_entry(long_file, EntryField::Offset, a.file(long_file).offset + 4); },
         Step::Walk, corruption, "file 0x02000001 starts at"},
        {"a file starting inside the header", entry(long_file, EntryField::Offset, 0), Step::Walk, corruption,
         "which is inside the header"},
        {"a file starting past the end",
         [](WrittenArchive& a) { a.put_entry(long_file, EntryField::Offset, past_end(a)); }, Step::Walk, corruption,
         "past the end of the archive"},
        {"a file larger than the archive", entry(long_file, EntryField::Size, 0xFFFFFFF0), Step::Walk, corruption,
         "claims 4294967280 bytes, more than all the archive's blocks hold"},
        {"a node's chain ending early", [](WrittenArchive& a) { a.put_u32(a.nodes.front().blocks.front(), 0); },
         Step::Walk, corruption, "bytes unread"},
        {"a child node's chain ending early", [](WrittenArchive& a) { a.put_u32(a.nodes.at(1).blocks.front(), 0); },
         Step::Walk, corruption, "bytes unread"},
        {"a node's chain looping onto itself",
         [](WrittenArchive& a) { a.put_u32(a.nodes.front().blocks.front(), a.nodes.front().blocks.front()); },
         Step::Walk, corruption, "twice"},
        {"a child node's chain looping onto itself",
         [](WrittenArchive& a) { a.put_u32(a.nodes.at(1).blocks.front(), a.nodes.at(1).blocks.front()); }, Step::Walk,
         corruption, "twice"},
        {"a node's block marked free", [](WrittenArchive& a) { a.put_u32(a.nodes.back().blocks.back(), 0x80000000); },
         Step::Walk, corruption, "which is marked free"},
        // The children of an inner node are read side by side, by a step of their own: each chain fault again.
        {"a child node's chain leading between blocks",
         child_link([](const WrittenArchive& a) { return a.nodes.at(1).blocks.at(1) + 4; }), Step::Walk, corruption,
         "not a multiple of the block size"},
        {"a child node's chain leading into the header", child_link(fixed(256)), Step::Walk, corruption,
         "the directory node at"},
        {"a child node's chain leading past the end", child_link(past_end), Step::Walk, corruption,
         "past the end of the archive"},
        {"a child node's chain leading far past the end", child_link(fixed(0x7FFFFC00)), Step::Walk, corruption,
         "past the end of the archive"},
        {"a child node's chain leading into a free block",
         child_link([](const WrittenArchive& a) { return a.free_blocks.at(0); }), Step::Walk, corruption,
         "which is marked free"},
        {"a child node's block marked free", child_link(fixed(0x80000000)), Step::Walk, corruption,
         "which is marked free"},
        {"a child node's chain passing its first block again",
         [](WrittenArchive& a) {
             const auto& blocks = a.nodes.at(1).blocks;
             a.put_u32(blocks.at(blocks.size() - 2), blocks.front());
         },
         Step::Walk, corruption, "twice"},

        {"a chain ending while bytes remain", link_of(long_file, 1, fixed(0)), Step::Read, corruption,
         "file 0x02000001's chain ends at the block"},
        {"a chain leading into a free block",
         link_of(long_file, 0, [](const WrittenArchive& a) { return a.free_blocks.at(1); }), Step::Read, corruption,
         "which is marked free"},
        {"a file's first block marked free", link_of(long_file, 0, fixed(0x80000000)), Step::Read, corruption,
         "which is marked free"},
        {"a chain leading between blocks",
         link_of(long_file, 1, [](const WrittenArchive& a) { return a.file(long_file).blocks.at(2) + 1; }), Step::Read,
         corruption, "not a multiple of the block size"},
        {"a chain leading into the header", link_of(long_file, 1, fixed(256)), Step::Read, corruption, ", which is "},
        {"a chain leading past the end", link_of(long_file, 2, past_end), Step::Read, corruption, "past the end"},
        {"a chain looping onto itself",
         link_of(long_file, 2, [](const WrittenArchive& a) { return a.file(long_file).blocks.at(1); }), Step::Read,
         corruption, "twice"},
        {"a compressed file's length 4 GiB", compressed_u32(0, 0xFFFFFFFF), Step::Read, decompression,
         "DecompressionFailed(67108865)"},
        {"a compressed file's length a byte long", compressed_u32(0, 3001), Step::Read, decompression,
         "DecompressionFailed(67108865)"},
        {"a compressed file's length a byte short", compressed_u32(0, 2999), Step::Read, decompression,
         "DecompressionFailed(67108865)"},
        {"a compressed file's stream damaged", compressed_u32(6, 0xDEADBEEF), Step::Read, decompression,
         "DecompressionFailed(67108865)"},
        // A record shorter than its layout in a whole file is damage, not a truncated file.
        {"a compressed file too short for its length", entry(compressed_file, EntryField::Size, 3), Step::Read,
         corruption, "file 0x04000001 ends at byte 3, inside its length"},
        {"the iteration record cut inside its pair", entry(fernhollow::iteration_record_id, EntryField::Size, 10),
         Step::Read, corruption, "the iteration record ends at byte 10, inside its start of run 1"},
    };
    const ScratchFolder scratch;
    for (const std::uint32_t block_size : {256U, 1024U}) {
        auto spec = fernhollow::tests::small_archive_spec(block_size);
        spec.scatter_seed = 3;
        spec.free_blocks = 3;
        const auto sound = write_dat(spec);
        REQUIRE_FALSE(first_fault(scratch, sound.bytes));
        REQUIRE(sound.file(long_file).blocks.size() >= 3);
        for (const auto& fault : faults) {
            CAPTURE(block_size);
            CAPTURE(fault.name);
            auto damaged = sound;
            fault.plant(damaged);
            const auto outcome = first_fault(scratch, damaged.bytes);
            REQUIRE(outcome);
            CAPTURE(fernhollow::to_string(outcome->error));
            CHECK(outcome->step <= fault.step);
            CHECK(outcome->error.value.index() == fault.variant);
            CHECK(fernhollow::to_string(outcome->error).find(fault.says) != std::string::npos);
        }
    }
}

TEST_CASE("DatArchive: a tree deeper than 32 levels is refused by the walk and the lookup")
{
    const ScratchFolder scratch;
    DatArchiveSpec deep{.block_size = 256, .iteration = std::nullopt, .lopsided = true};
    for (std::uint32_t id = 1; id <= 65; ++id) deep.files.push_back({id, "x"});
    const auto written = write_dat(deep);
    REQUIRE(written.depth() == 33);
    const auto archive = open_saved(scratch, written.bytes);
    const auto walk = archive.for_each_entry([](const DatEntry&) {});
    REQUIRE_FALSE(walk);
    CHECK(fernhollow::to_string(walk.error()).find("more than 32 levels deep") != std::string::npos);
    CHECK(fernhollow::to_string(archive.find(65).error()).find("more than 32 levels deep") != std::string::npos);
    CHECK(archive.find(1));  // near the root, nothing is wrong
}

TEST_CASE("DatArchive: of two faults in the directory, the walk reports the one it comes to first")
{
    const ScratchFolder scratch;
    auto spec = fernhollow::tests::small_archive_spec(256);
    spec.scatter_seed = 4;
    auto written = write_dat(spec);
    const auto& first_leaf =
        *std::ranges::find_if(written.nodes, [](const auto& node) { return node.children.empty(); });
    const auto& last_node = written.nodes.back();  // the last of its parent's children, read beside the others
    REQUIRE(first_leaf.offset != last_node.offset);
    written.put_u32(last_node.blocks.front(), 0);
    written.put_entry(first_leaf.ids.at(1), EntryField::Id, first_leaf.ids.at(0) - 1);
    const auto archive = open_saved(scratch, written.bytes);
    std::vector<std::uint32_t> before_fault;
    const auto walk = archive.for_each_entry([&](const DatEntry& entry) { before_fault.push_back(entry.id); });
    REQUIRE_FALSE(walk);
    CHECK(fernhollow::to_string(walk.error()).find("out of order") != std::string::npos);
    CHECK(before_fault.empty());  // the first leaf holds the lowest ids
}

namespace {

// The iteration record's bytes: i32 values, little-endian.
std::string iteration_record(std::initializer_list<std::int32_t> values)
{
    std::string record;
    for (const auto value : values) record += fernhollow::tests::le32(static_cast<std::uint32_t>(value));
    return record;
}

}  // namespace

TEST_CASE("DatArchive: the iteration record read in full, its runs as listed, and every other form refused")
{
    using Runs = std::vector<fernhollow::DatIterationRun>;
    struct Row {
        std::string_view name;
        std::string record;
        std::optional<fernhollow::DatIteration> read;  // nullopt: Corruption saying `refused`
        std::string_view refused;
    };
    constexpr auto most = std::numeric_limits<std::int32_t>::max();
    constexpr auto least = std::numeric_limits<std::int32_t>::min();
    const std::vector<Row> table{
        {"complete", iteration_record({2072, -2072, 1}), fernhollow::DatIteration{2072, true, Runs{{1, 2072}}}, ""},
        {"patched in part", iteration_record({2010, -2000, 1, -10, 2063}),
         fernhollow::DatIteration{2010, false, Runs{{1, 2000}, {2063, 2072}}}, ""},
        {"runs listed out of order", iteration_record({10, -5, 6, -5, 1}),
         fernhollow::DatIteration{10, true, Runs{{6, 10}, {1, 5}}}, ""},
        {"one run that misses the first iterations", iteration_record({10, -10, 7}),
         fernhollow::DatIteration{10, false, Runs{{7, 16}}}, ""},
        {"none applied", iteration_record({0}), fernhollow::DatIteration{0, true, Runs{}}, ""},
        {"bytes after the runs", iteration_record({1, -1, 1, 99}), fernhollow::DatIteration{1, true, Runs{{1, 1}}}, ""},
        {"a count below 0", iteration_record({least}), std::nullopt, "counts -2147483648 iterations, fewer than none"},
        {"a run longer than the count", iteration_record({10, -100, 1}), std::nullopt,
         "holds 100 iterations by the end of run 1, more than its count of 10"},
        {"runs adding up past the count", iteration_record({10, -6, 1, -6, 7}), std::nullopt,
         "holds 12 iterations by the end of run 2, more than its count of 10"},
        {"the longest run there could be", iteration_record({10, least, 1}), std::nullopt, "past iteration"},
        {"a run that is not negative", iteration_record({10, 5, 1}), std::nullopt, "gives run 1 as 5, not below 0"},
        {"a run of none", iteration_record({10, 0, 1}), std::nullopt, "gives run 1 as 0, not below 0"},
        {"a run starting at 0", iteration_record({10, -10, 0}), std::nullopt, "starts run 1 at iteration 0, below 1"},
        {"a run past the last iteration there can be", iteration_record({2, -2, most}), std::nullopt,
         "runs run 1 past iteration 2147483647"},
        {"runs that overlap", iteration_record({10, -5, 1, -5, 3}), std::nullopt, "gives iteration 3 in two runs"},
        {"the same run twice", iteration_record({10, -5, 1, -5, 1}), std::nullopt, "gives iteration 1 in two runs"},
        {"a record ending before its runs add up", iteration_record({10, -5, 1}), std::nullopt,
         "the iteration record ends at byte 12, inside its run 2"},
        {"an empty record", "", std::nullopt, "the iteration record ends at byte 0, inside its iteration count"},
    };
    const ScratchFolder scratch;
    for (const auto& row : table) {
        CAPTURE(row.name);
        const DatArchiveSpec spec{.files = {{0x01000001, "x"}, {fernhollow::iteration_record_id, row.record}},
                                  .iteration = std::nullopt};
        const auto archive = open_saved(scratch, write_dat(spec).bytes);
        const auto iteration = archive.iteration();
        if (row.read) {
            REQUIRE(iteration);
            CHECK(*iteration == *row.read);
            continue;
        }
        REQUIRE_FALSE(iteration);
        const auto* damage = std::get_if<DatError::Corruption>(&iteration.error().value);
        REQUIRE(damage != nullptr);
        CHECK(damage->detail.find(row.refused) != std::string::npos);
        CHECK(damage->detail.starts_with("the iteration record"));
    }
}

TEST_CASE("DatArchive: what each fault makes a sentence say is so of the file")
{
    const ScratchFolder scratch;
    const auto sound = write_dat(fernhollow::tests::small_archive_spec());
    auto short_record = sound;
    short_record.put_entry(fernhollow::iteration_record_id, EntryField::Size, 0);
    struct Row {
        std::string_view name;
        std::string bytes;
        std::string said;
    };
    const std::vector<Row> table{
        {"a text file of 330 bytes", std::string(330, 'x'),
         "is not a DAT archive: no archive signature at offset 0x140"},
        {"an empty file", "", "is not a DAT archive: no archive signature at offset 0x140"},
        {"an archive cut short", sound.bytes.substr(0, 1024),
         "is truncated: its header says " + std::to_string(sound.bytes.size()) + " bytes, the file holds 1024"},
        {"an archive whose header is cut short", sound.bytes.substr(0, 0x150),
         "is truncated: an archive's header ends at byte 400, the file holds 336"},
        {"a whole archive with an iteration record of no bytes", short_record.bytes,
         "is damaged: the iteration record ends at byte 0, inside its iteration count"},
    };
    for (const auto& row : table) {
        CAPTURE(row.name);
        scratch.file("a.dat", row.bytes);
        auto archive = DatArchive::open("a.dat");
        const auto error = archive ? archive->iteration().error() : archive.error();
        CHECK(fernhollow::predicate(error) == row.said);
    }
    const auto missing = DatArchive::open("missing.dat");
    REQUIRE_FALSE(missing);
    const auto said = fernhollow::predicate(missing.error());
    CHECK(said.starts_with("cannot be opened: "));
    CHECK(said.find("missing.dat") == std::string::npos);  // the subject names it
}

TEST_CASE("DatArchive: where an open file cannot be cut short (Windows), it is refused and reads on whole")
{
    if (!kilnpack::tests::this_platform.open_files_keep_their_length) return;  // POSIX lets it be cut
    const ScratchFolder scratch;
    const auto written = write_dat(fernhollow::tests::small_archive_spec());
    const auto archive = open_saved(scratch, written.bytes);
    std::error_code refused;
    std::filesystem::resize_file("a.dat", 1024, refused);
    CHECK(refused);
    check_reads_back(archive, written);
}
