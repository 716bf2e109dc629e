/*
 * Checks that an archive reader gives back what was written, and that damaged, cut or unreadable
 * input comes back as a specific error. The tests build archives as byte strings with write_dat,
 * whose WrittenArchive also records the nodes, blocks and contents it laid out, and these serve as
 * the expected values. The bytes are opened where they lie in memory or from a scratch folder,
 * then go through the walk, find, read and iteration. check_reads_back joins these for a whole
 * archive, while first_fault runs them in order and stops at the first error. An in-memory archive
 * borrows its string, so that string must outlive it.
 */
#include <fernhollow-tools/dat.hpp>
#include <fernhollow-tools/dat_compare.hpp>
#include <fernhollow-tools/dat_verify.hpp>

#include "support/archive_in_memory.hpp"
#include "support/dat_writer.hpp"
#include "support/planted_faults.hpp"
#include "support/platform_facts.hpp"
#include "support/scratch_folder.hpp"
#include "tools/path_text.hpp"

#include <doctest/doctest.h>

#include <algorithm>
#include <array>
#include <filesystem>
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
using fernhollow::tests::ScratchFolder;
using fernhollow::tests::WrittenArchive;
using fernhollow::tests::WrittenNode;
using fernhollow::tests::small_archive::compressed_file;
using fernhollow::tests::small_archive::long_file;

namespace {

// Built from a pointer and a length, so zero bytes inside a file's contents do not end the string
// early.
std::string text_of(const std::vector<std::byte>& bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Writes the bytes under the name, then opens that same relative name, so the scratch folder has
// to be the current directory while this runs. FAIL ends the test case, so the archive is never
// taken out of a result that holds an error.
DatArchive open_saved(const ScratchFolder& scratch, const std::string& bytes, std::string_view name = "a.dat")
{
    scratch.file(name, bytes);
    auto archive = DatArchive::open(fernhollow::path_from_utf8(std::string{name}));
    if (!archive) FAIL("the archive should open: " << fernhollow::to_string(archive.error()));
    return std::move(*archive);
}

// An archive of the tests' writer where it lies in memory: the string must outlive it.
DatArchive in_memory(const std::string& bytes)
{
    auto archive = fernhollow::tests::open_in_memory(bytes);
    if (!archive) FAIL("the archive should open: " << fernhollow::to_string(archive.error()));
    return std::move(*archive);
}
// A temporary string would bind here rather than to the const reference and be destroyed while the
// archive still pointed into it. Deleting the overload turns that into a compile error, which is
// why callers keep the bytes in a named variable first.
DatArchive in_memory(std::string&& bytes) = delete;

// Copies each entry out of the callback, so the list can be used after the walk, and even after
// the file beneath has changed.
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
    // The loop below indexes both lists with one counter, so unequal lengths must stop the test
    // here. It also pairs them by position, which holds only while the writer lists its files in
    // the order of the walk.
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
        // Reading by entry starts from the entry itself, reading by id has to look it up first.
        // Both must end in the same bytes.
        const auto by_entry = archive.read(entries[i]);
        REQUIRE(by_entry);
        CHECK(*by_entry == *contents);
    }
    // Ids below, between and above those held are not found, wherever the lookup ends.
    for (const std::uint32_t absent : {0U, 0x01000000U, 0x03000000U, 0xFFFFFFFFU}) {
        // An archive under test may hold one of these ids itself, and a lookup that succeeds would
        // then be right, so the id is skipped for that archive.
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
    // The layout choices that must not change what is read: block size, entries per node, the
    // order of blocks in the file, how unused space is filled, and free blocks.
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
        // Small nodes must really produce a tree of three levels or more. Without this check a
        // larger node or a smaller sample could leave the rows testing a flat directory unnoticed.
        if (row.node_capacity <= 3) CHECK(written.depth() >= 3);
        const auto archive = in_memory(written.bytes);
        CHECK(archive.header().block_size == row.block_size);
        CHECK(archive.header().file_size == written.bytes.size());
        // The writer's first node is the root, and other tests here rely on the node list's order
        // too.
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
    // The number alone does not make an iteration complete: this record gives 994 and is still
    // marked as applied in part.
    DatArchiveSpec patched{.files = {{0x01000001, "x"}}, .iteration = fernhollow::tests::IterationSpec{994, false}};
    const auto patched_bytes = write_dat(patched).bytes;
    const auto in_part = in_memory(patched_bytes);
    const auto iteration = in_part.iteration();
    REQUIRE(iteration);
    CHECK(iteration->number == 994);
    CHECK_FALSE(iteration->complete);

    // With no files and no iteration record the directory holds nothing. The walk then succeeds
    // without calling back, and asking for the iteration is an ordinary NotFound for the record's
    // id, not damage.
    const auto empty_bytes = write_dat(DatArchiveSpec{.iteration = std::nullopt}).bytes;
    const auto empty = in_memory(empty_bytes);
    CHECK(walked(empty).empty());
    CHECK(empty.iteration().error() == DatError{DatError::NotFound{fernhollow::iteration_record_id}});

    // 63 files in a tree leaning right make 32 levels: the deepest walk and lookup allowed.
    DatArchiveSpec deep{.block_size = 256, .iteration = std::nullopt, .lopsided = true};
    // Multiplying by 16 gives the ids 16, 32 and so on up to 1008, ascending and with gaps between
    // them.
    for (std::uint32_t id = 1; id <= 63; ++id)
        deep.files.push_back({id * 16, fernhollow::tests::pattern_bytes(id, id)});
    const auto written = write_dat(deep);
    // Fixes the sample at the limit itself. One level fewer would leave the limit untested, and
    // one more would be refused, as the 65-file tree further down is.
    REQUIRE(written.depth() == 32);
    check_reads_back(in_memory(written.bytes), written);
}

TEST_CASE("DatArchive: a file is opened by any name, and one that cannot be is a PathError naming it")
{
    const ScratchFolder scratch;
    const auto written = write_dat(fernhollow::tests::small_archive_spec());
    // The name mixes an accented Latin letter with two Han characters, so it survives only if the
    // conversion from UTF-8 to a path keeps all of it.
    check_reads_back(open_saved(scratch, written.bytes, "caf\u00e9 \u6f22\u5b57.dat"), written);

    // A folder exists under its name, unlike the missing file, but is no more an archive. Both
    // must end in the same kind of error.
    scratch.folder("folder.dat");
    for (const auto* name : {"missing.dat", "folder.dat"}) {
        CAPTURE(name);
        const auto opened = DatArchive::open(name);
        REQUIRE_FALSE(opened);
        const auto* path_error = std::get_if<DatError::PathError>(&opened.error().value);
        REQUIRE(path_error != nullptr);
        CHECK(path_error->path == name);
        // Only that a system error is present is checked, since its value differs between
        // platforms and between the two names.
        CHECK(path_error->source);
    }

    // A device would never end: refused as what it is, not as an operation the system lacks.
    const std::string device{fernhollow::tests::this_platform.null_device};
    const auto opened = DatArchive::open(device);
    REQUIRE_FALSE(opened);
    CHECK(fernhollow::predicate(opened.error()) == "cannot be opened: Not a regular file");
    const auto* path_error = std::get_if<DatError::PathError>(&opened.error().value);
    REQUIRE(path_error != nullptr);
    // The code stays not_supported for callers that compare it, while the sentence above gives the
    // real reason instead of the system's text for that code.
    CHECK(path_error->source == std::errc::not_supported);
}

namespace {

using fernhollow::tests::FaultStep;

// The step is kept beside the error so that a test can tell a fault found early from one that
// surfaces only when contents are read.
struct Outcome {
    FaultStep step;
    DatError error;
};

// The first fault the archive's bytes show, and at which step: open, the walk, or reading every file
// (the iteration record among them) once the walk has found them all.
std::optional<Outcome> first_fault(const std::string& bytes)
{
    auto archive = fernhollow::tests::open_in_memory(bytes);
    if (!archive) return Outcome{FaultStep::Open, archive.error()};
    std::vector<DatEntry> entries;
    // Entries are only collected here and read afterwards, so a fault anywhere in the directory is
    // reported before one in a file's contents.
    if (auto walk = archive->for_each_entry([&](const DatEntry& entry) { entries.push_back(entry); }); !walk) {
        return Outcome{FaultStep::Walk, walk.error()};
    }
    for (const auto& entry : entries) {
        if (auto read = archive->read(entry.id); !read) return Outcome{FaultStep::Read, read.error()};
    }
    // Reading the record as a file returns its bytes without judging them, so its numbers are
    // checked by this separate call. An archive with no iteration record would also come out as a
    // Read fault here.
    if (auto iteration = archive->iteration(); !iteration) return Outcome{FaultStep::Read, iteration.error()};
    return std::nullopt;
}

}  // namespace

TEST_CASE("DatArchive: every planted fault is its error no later than the step where it shows")
{
    for (const std::uint32_t block_size : {256U, 1024U}) {
        const auto sound = write_dat(fernhollow::tests::planted_faults_spec(block_size));
        // The undamaged archive must show no fault, or an error found below could not be put down
        // to the planted one.
        REQUIRE_FALSE(first_fault(sound.bytes));
        // Three blocks give the long file's chain at least one that is neither its first nor its
        // last.
        REQUIRE(sound.file(long_file).blocks.size() >= 3);
        for (const auto& fault : fernhollow::tests::planted_faults()) {
            CAPTURE(block_size);
            CAPTURE(fault.name);
            // Each fault is planted in a fresh copy, so faults never add up from one turn to the
            // next.
            auto damaged = sound;
            fault.plant(damaged);
            const auto outcome = first_fault(damaged.bytes);
            REQUIRE(outcome);
            CAPTURE(fernhollow::to_string(outcome->error));
            // Finding a fault earlier than expected is allowed, finding it later is not. The
            // comparison needs the FaultStep values to be ordered as the steps run: open, walk,
            // read.
            CHECK(outcome->step <= fault.step);
            // Compares the position of the error's alternative in the variant, so the right words
            // in the wrong kind of error still fail.
            CHECK(outcome->error.value.index() == fault.variant);
            CHECK(fernhollow::to_string(outcome->error).find(fault.says) != std::string::npos);
        }
    }
}

TEST_CASE("DatArchive: a tree deeper than 32 levels is refused by the walk and the lookup")
{
    DatArchiveSpec deep{.block_size = 256, .iteration = std::nullopt, .lopsided = true};
    // Two files more than the 63 that make 32 levels add one level, which puts this tree just past
    // the limit.
    for (std::uint32_t id = 1; id <= 65; ++id) deep.files.push_back({id, "x"});
    const auto written = write_dat(deep);
    REQUIRE(written.depth() == 33);
    const auto archive = in_memory(written.bytes);
    const auto walk = archive.for_each_entry([](const DatEntry&) {});
    REQUIRE_FALSE(walk);
    CHECK(fernhollow::to_string(walk.error()).find("more than 32 levels deep") != std::string::npos);
    // The highest id lies at the far end of the lopsided tree, so its lookup has to go down past
    // the limit. The lookup counts the levels on its own path, which is why id 1 below is still
    // found.
    CHECK(fernhollow::to_string(archive.find(65).error()).find("more than 32 levels deep") != std::string::npos);
    CHECK(archive.find(1));  // near the root, nothing is wrong
}

TEST_CASE("DatArchive: of two faults in the directory, the walk reports the one it comes to first")
{
    auto spec = fernhollow::tests::small_archive_spec(256);
    spec.scatter_seed = 4;
    auto written = write_dat(spec);
    // The first node without children is the leaf holding the lowest ids, so the walk should reach
    // its entries before those of the last node.
    const auto& first_leaf =
        *std::ranges::find_if(written.nodes, [](const auto& node) { return node.children.empty(); });
    const auto& last_node = written.nodes.back();  // the last of its parent's children, read beside the others
    REQUIRE(first_leaf.offset != last_node.offset);
    // A block begins with the link to the next one, so a 0 here ends the last node's chain after
    // its first block. This is the fault the walk must not report first, though that node may be
    // read ahead of its turn.
    written.put_u32(last_node.blocks.front(), 0);
    // The leaf's second id becomes one less than its first: ids 10 and 20, for example, would turn
    // into 10 and 9. The entry is found by its old id, so both ids come from the writer's list.
    written.put_entry(first_leaf.ids.at(1), EntryField::Id, first_leaf.ids.at(0) - 1);
    const auto archive = in_memory(written.bytes);
    std::vector<std::uint32_t> before_fault;
    const auto walk = archive.for_each_entry([&](const DatEntry& entry) { before_fault.push_back(entry.id); });
    REQUIRE_FALSE(walk);
    CHECK(fernhollow::to_string(walk.error()).find("out of order") != std::string::npos);
    // The leaf's first entry is itself in order, so an empty list also shows that a node is
    // checked whole before any of its entries is handed on.
    CHECK(before_fault.empty());  // the first leaf holds the lowest ids
}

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
    // Its negation does not fit in 32 bits: the run would be 2147483648 long. Starting at 1 it
    // would end one past the largest iteration, and that is reported ahead of its exceeding the
    // count.
    constexpr auto least = std::numeric_limits<std::int32_t>::min();
    // A record is a count, then pairs of a negated length and a first iteration, read until the
    // lengths add up to the count. So 2010, -2000, 1, -10, 2063 gives 1 to 2000 and 2063 to 2072:
    // the 2010 are all there, but not as 1 to 2010, so it is incomplete. A run ends at first plus
    // length minus 1, as 7 with length 10 ends at 16. After 10, -5, 1 only 5 of 10 are held, so a
    // second run is wanted at byte 12, where the record ends.
    const std::vector<Row> table{
        {"complete", fernhollow::tests::le32s({2072, -2072, 1}), fernhollow::DatIteration{2072, true, Runs{{1, 2072}}},
         ""},
        {"patched in part", fernhollow::tests::le32s({2010, -2000, 1, -10, 2063}),
         fernhollow::DatIteration{2010, false, Runs{{1, 2000}, {2063, 2072}}}, ""},
        {"runs listed out of order", fernhollow::tests::le32s({10, -5, 6, -5, 1}),
         fernhollow::DatIteration{10, true, Runs{{6, 10}, {1, 5}}}, ""},
        {"one run that misses the first iterations", fernhollow::tests::le32s({10, -10, 7}),
         fernhollow::DatIteration{10, false, Runs{{7, 16}}}, ""},
        {"none applied", fernhollow::tests::le32s({0}), fernhollow::DatIteration{0, true, Runs{}}, ""},
        {"bytes after the runs", fernhollow::tests::le32s({1, -1, 1, 99}),
         fernhollow::DatIteration{1, true, Runs{{1, 1}}}, ""},
        {"a count below 0", fernhollow::tests::le32s({least}), std::nullopt,
         "counts -2147483648 iterations, fewer than none"},
        {"a run longer than the count", fernhollow::tests::le32s({10, -100, 1}), std::nullopt,
         "holds 100 iterations by the end of run 1, more than its count of 10"},
        {"runs adding up past the count", fernhollow::tests::le32s({10, -6, 1, -6, 7}), std::nullopt,
         "holds 12 iterations by the end of run 2, more than its count of 10"},
        {"the longest run there could be", fernhollow::tests::le32s({10, least, 1}), std::nullopt, "past iteration"},
        {"a run that is not negative", fernhollow::tests::le32s({10, 5, 1}), std::nullopt,
         "gives run 1 as 5, not below 0"},
        {"a run of none", fernhollow::tests::le32s({10, 0, 1}), std::nullopt, "gives run 1 as 0, not below 0"},
        {"a run starting at 0", fernhollow::tests::le32s({10, -10, 0}), std::nullopt,
         "starts run 1 at iteration 0, below 1"},
        {"a run past the last iteration there can be", fernhollow::tests::le32s({2, -2, most}), std::nullopt,
         "runs run 1 past iteration 2147483647"},
        {"runs that overlap", fernhollow::tests::le32s({10, -5, 1, -5, 3}), std::nullopt,
         "gives iteration 3 in two runs"},
        {"the same run twice", fernhollow::tests::le32s({10, -5, 1, -5, 1}), std::nullopt,
         "gives iteration 1 in two runs"},
        {"a record ending before its runs add up", fernhollow::tests::le32s({10, -5, 1}), std::nullopt,
         "the iteration record ends at byte 12, inside its run 2"},
        {"an empty record", "", std::nullopt, "the iteration record ends at byte 0, inside its iteration count"},
    };
    for (const auto& row : table) {
        CAPTURE(row.name);
        // The record goes in as a plain file under its reserved id, and the writer's own is turned
        // off, so that malformed bytes can be stored and the id is not held twice.
        const DatArchiveSpec spec{.files = {{0x01000001, "x"}, {fernhollow::iteration_record_id, row.record}},
                                  .iteration = std::nullopt};
        const auto bytes = write_dat(spec).bytes;
        const auto archive = in_memory(bytes);
        const auto iteration = archive.iteration();
        if (row.read) {
            REQUIRE(iteration);
            CHECK(*iteration == *row.read);
            continue;
        }
        REQUIRE_FALSE(iteration);
        const auto* damage = std::get_if<DatError::Corruption>(&iteration.error().value);
        REQUIRE(damage != nullptr);
        // The detail must carry the row's own reason, so a record refused on other grounds does
        // not pass.
        CHECK(damage->detail.find(row.refused) != std::string::npos);
        CHECK(damage->detail.starts_with("the iteration record"));
    }
}

TEST_CASE("DatArchive: what each fault makes a sentence say is so of the file, and of the same bytes in memory")
{
    const ScratchFolder scratch;
    const auto sound = write_dat(fernhollow::tests::small_archive_spec());
    auto short_record = sound;
    // Only the entry's size changes, so the archive still opens and the fault shows when the
    // iteration is asked for.
    short_record.put_entry(fernhollow::iteration_record_id, EntryField::Size, 0);
    struct Row {
        std::string_view name;
        std::string bytes;
        std::string said;
    };
    // The rows follow the order of the checks on opening. The signature comes first, at 0x140,
    // which is byte 320, so an empty file is called no archive rather than a truncated one. A cut
    // at 0x150 leaves 336 bytes, past the signature but short of the header's end at 400. A cut at
    // 1024 keeps the header whole, and the size it gives then exceeds what the file holds.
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
        // Both archives are closed at the end of each turn, before a.dat is written again. One
        // left open would stand in the way where the system will not let an open file be cut.
        const std::array<std::expected<DatArchive, DatError>, 2> both{DatArchive::open("a.dat"),
                                                                      fernhollow::tests::open_in_memory(row.bytes)};
        for (const auto& archive : both) {
            // A row that fails to open gives its error at once. One that opens is expected to fail
            // on its iteration record, so both kinds of row are compared by the same line.
            const auto error = archive ? archive->iteration().error() : archive.error();
            CHECK(fernhollow::predicate(error) == row.said);
        }
    }
    const auto missing = DatArchive::open("missing.dat");
    REQUIRE_FALSE(missing);
    const auto said = fernhollow::predicate(missing.error());
    // What follows the colon is the system's own wording, so only the beginning is fixed.
    CHECK(said.starts_with("cannot be opened: "));
    CHECK(said.find("missing.dat") == std::string::npos);  // the subject names it
}

TEST_CASE("DatArchive: where an open file cannot be cut short (Windows), it is refused and reads on whole")
{
    if (!fernhollow::tests::this_platform.open_files_keep_their_length) return;  // POSIX lets it be cut
    const ScratchFolder scratch;
    const auto written = write_dat(fernhollow::tests::small_archive_spec());
    const auto archive = open_saved(scratch, written.bytes);
    std::error_code refused;
    // The overload taking an error code does not throw, so the refusal can be checked as a value.
    std::filesystem::resize_file("a.dat", 1024, refused);
    CHECK(refused);
    check_reads_back(archive, written);
}

TEST_CASE("DatArchive: a file cut short while it is open is an error of every member after, never a signal")
{
    if (fernhollow::tests::this_platform.open_files_keep_their_length) return;  // Windows refuses to cut it
    const ScratchFolder scratch;
    const auto written = write_dat(fernhollow::tests::small_archive_spec());
    const auto archive = open_saved(scratch, written.bytes, "a.dat");
    const auto whole = open_saved(scratch, written.bytes, "b.dat");
    // Taken before the cut, since no walk succeeds after it and the read below needs an intact
    // entry.
    const auto entries = walked(archive);
    // A file whose first block lies pages past the new end: the read raises SIGBUS on POSIX systems.
    const auto far = std::ranges::find_if(entries, [](const DatEntry& entry) { return entry.offset >= 16384; });
    REQUIRE(far != entries.end());
    std::filesystem::resize_file("a.dat", 1024);
    const std::string cut = "cannot be read: the file was cut short while it was read";
    CHECK(fernhollow::predicate(archive.read(*far).error()) == cut);
    const auto walk = archive.for_each_entry([](const DatEntry&) {});
    REQUIRE_FALSE(walk);
    CHECK(fernhollow::predicate(walk.error()) == cut);
    const auto* io = std::get_if<DatError::Io>(&walk.error().value);
    REQUIRE(io != nullptr);
    CHECK(io->error == std::errc::io_error);
    // Read by id this time, so the lookup in the directory comes before the contents and must give
    // the same error.
    CHECK(fernhollow::predicate(archive.read(long_file).error()) == cut);
    CHECK(fernhollow::predicate(archive.find(long_file).error()) == cut);
    CHECK(fernhollow::predicate(archive.iteration().error()) == cut);
    const auto verification = fernhollow::verify(archive);
    REQUIRE_FALSE(verification);
    CHECK(fernhollow::predicate(verification.error()) == cut);
    // The cut archive is passed first and then second, and the error must name its position, 0 or
    // 1. The intact archive on the other side must not be blamed.
    for (const std::size_t side : {0U, 1U}) {
        const auto compared = side == 0 ? fernhollow::compare(archive, whole, [](const auto&) {})
                                        : fernhollow::compare(whole, archive, [](const auto&) {});
        REQUIRE_FALSE(compared);
        CHECK(compared.error().archive == side);
        CHECK(fernhollow::predicate(compared.error().error) == cut);
    }
    check_reads_back(whole, written);  // another archive, open at the same time, reads on
}
