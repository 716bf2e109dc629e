/*
 * Writes small archives in memory, overwrites chosen bytes of them and holds what verify() reports
 * against what was planted. In most cases a spec goes to write_dat, which gives the bytes together
 * with the place of every file, node and free block; a plant uses those places to break something;
 * verified() opens and verifies the result; and listing() turns the faults into text to search.
 * The places describe the archive as it was written, so they stay usable for expectations after
 * the bytes have been changed.
 */
#include <fernhollow-tools/dat_verify.hpp>

#include "support/archive_in_memory.hpp"
#include "support/dat_writer.hpp"
#include "tools/hex.hpp"

#include <doctest/doctest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using fernhollow::DatFault;
using fernhollow::DatFaultKind;
using fernhollow::DatVerification;
using fernhollow::tests::DatArchiveSpec;
using fernhollow::tests::EntryField;
using fernhollow::tests::pattern_bytes;
using fernhollow::tests::WrittenArchive;
using fernhollow::tests::WrittenNode;
using fernhollow::tests::small_archive::compressed_file;
using fernhollow::tests::small_archive::long_file;
using fernhollow::tests::small_archive::two_block_file;

namespace {

// Both opening and verifying must succeed, so a planted fault has to leave the archive fit to
// open: faults are part of the result, not errors of the call.
DatVerification verified(const std::string& bytes, const fernhollow::DatVerifyOptions& options = {})
{
    const auto archive = fernhollow::tests::open_in_memory(bytes);
    REQUIRE(archive);
    auto verification = fernhollow::verify(*archive, options);
    REQUIRE(verification);
    return std::move(*verification);
}

// One line a fault, in the order the verification gives them; a sound archive gives the empty
// string. The file id in front is decimal, while the words after it write ids in hex: file
// 0x01000004 starts its line with 16777220.
std::string listing(const DatVerification& verification)
{
    std::string text;
    for (const auto& fault : verification.faults) {
        // The inner conditional yields a std::string, which is what makes this + join text: two
        // literals alone could not be added.
        text += (fault.kind == DatFaultKind::Damage ? "damage " : "warning ") +
                (fault.file_id ? std::to_string(*fault.file_id) + " " : "") + fault.what + "\n";
    }
    return text;
}

// Where the header holds the free list's first block and its count.
constexpr std::size_t free_head_at = WrittenArchive::header_at + 0x14;
// The header's last free block lies between these two, at free_head_at + 4; the case of an archive
// all free writes it there.
constexpr std::size_t free_count_at = WrittenArchive::header_at + 0x1C;

using Plant = std::function<void(WrittenArchive&)>;

// A copy of the archive with a fault planted, verified.
DatVerification verified_with(WrittenArchive archive, const Plant& plant)
{
    // The archive came by value, so only this copy is broken, and the rows of a table can share
    // one sound archive.
    plant(archive);
    return verified(archive.bytes);
}

// To be held against the verifier's byte count, which adds each entry's size as the directory
// gives it: for a compressed file the stored length, not the inflated one.
std::uint64_t stored_bytes(const WrittenArchive& archive)
{
    std::uint64_t bytes = 0;
    for (const auto& file : archive.files) bytes += file.size;
    return bytes;
}

}  // namespace

TEST_CASE("verify: archives of every kind and both block sizes are sound, every file read, on any number of threads")
{
    struct Row {
        std::uint32_t block_size, data_set, subset;
        std::uint32_t scatter_seed;
        std::size_t free_blocks;
        unsigned threads;
    };
    // Between them the rows cover both block sizes, scattered and unscattered blocks, archives
    // with and without a free list, and several thread counts; 0 threads leaves the number to the
    // verifier.
    const std::vector<Row> table{
        {1024, 1, 0, 0, 0, 1}, {1024, 1, 0, 5, 3, 3}, {1024, 1, 0x69466948, 7, 1, 2},
        {256, 2, 1, 11, 4, 0}, {1024, 3, 1, 0, 2, 1}, {256, 1, 0, 13, 0, 4},
    };
    for (const auto& row : table) {
        CAPTURE(row.block_size);
        CAPTURE(row.data_set);
        CAPTURE(row.threads);
        auto spec = fernhollow::tests::small_archive_spec(row.block_size);
        spec.data_set = row.data_set;
        spec.subset = row.subset;
        spec.scatter_seed = row.scatter_seed;
        spec.free_blocks = row.free_blocks;
        const auto written = write_dat(spec);
        std::vector<fernhollow::DatVerifyProgress> reports;
        // The callback appends without a lock because only the thread that called verify()
        // reports, even when helpers read files beside it.
        const auto verification =
            verified(written.bytes, {.threads = row.threads, .progress = [&](const fernhollow::DatVerifyProgress& p) {
                                         reports.push_back(p);
                                     }});
        CHECK(listing(verification) == "");
        CHECK(verification.sound());
        CHECK(verification.files == written.files.size());
        CHECK(verification.bytes == stored_bytes(written));
        // A run may well end before the first 100 ms between reports have passed. There is still
        // one report, made once the helpers are done, and so the last one holds the full counts.
        REQUIRE_FALSE(reports.empty());
        CHECK(reports.back().files_done == written.files.size());
        CHECK(reports.back().bytes_done == stored_bytes(written));
    }
}

TEST_CASE("verify: several faults at once are each reported with the file they are in, none hiding another")
{
    for (const std::uint32_t block_size : {256U, 1024U}) {
        CAPTURE(block_size);
        auto spec = fernhollow::tests::small_archive_spec(block_size);
        spec.scatter_seed = 3;
        spec.free_blocks = 3;
        auto written = write_dat(spec);
        const auto end = static_cast<std::uint32_t>(written.bytes.size());
        // The first word of a block is its link to the next one. The third block's link now points
        // just past the last byte, so the chain breaks after three blocks.
        written.put_u32(written.file(long_file).blocks.at(2), end);                       // runs off the end
        // Past the 4 bytes of the link and six bytes into the stored data: the chain stays whole,
        // and the fault shows only when the bytes are inflated.
        written.put_u32(written.file(compressed_file).blocks.at(0) + 4 + 6, 0xDEADBEEF);  // a damaged stream
        written.put_entry(0x40000001, EntryField::Offset, end + block_size);              // an entry past the end
        // 0xFFFFFFF0 is the 4294967280 looked for in the words below.
        written.put_entry(0x31000001, EntryField::Size, 0xFFFFFFF0);                      // larger than the file
        const auto verification = verified(written.bytes, {.threads = 2});
        CAPTURE(listing(verification));
        CHECK(verification.damage == 4);
        // The two changed entries never reach a reader, since the walk hands on only files that
        // fit the archive. They are counted where their fault is logged, which keeps the total
        // whole.
        CHECK(verification.files == written.files.size());  // every file was tried
        std::vector<std::uint32_t> damaged;
        for (const auto& fault : verification.faults) {
            if (fault.kind == DatFaultKind::Damage) damaged.push_back(fault.file_id.value_or(0));
        }
        // Faults come in order of file id, not in the order two threads happened to find them, so
        // the list can be compared exactly. Damage that named no file would appear here as 0 and
        // fail the comparison.
        CHECK(damaged == std::vector<std::uint32_t>{long_file, compressed_file, 0x31000001, 0x40000001});
        const auto said = listing(verification);
        CHECK(said.find("file 0x02000001's chain leads from the block at") != std::string::npos);
        CHECK(said.find("the archive holds file 0x04000001, which cannot be inflated to the length it claims") !=
              std::string::npos);
        CHECK(said.find("file 0x40000001 starts at") != std::string::npos);
        CHECK(said.find("file 0x31000001 claims 4294967280 bytes") != std::string::npos);
        // The blocks the broken chain no longer reaches are space lost: a warning.
        CHECK(verification.warnings == 1);
        // One warning sums up all unclaimed blocks, so the files behind the two changed entries
        // add none of their own.
        CHECK(said.find("that no record claims") != std::string::npos);
    }
}

TEST_CASE("verify: a block claimed by two records is damage naming both, whichever records they are")
{
    struct Row {
        std::string_view name;
        Plant plant;
        std::vector<std::string_view> said;
    };
    // Each plant redirects a single link. The two-block file's first link leads to one foreign
    // block, where its length is used up, so exactly one block is shared and the words are
    // singular. In the last row the high bit, the free mark, is kept so that the last free block
    // itself still passes; the list then stops at the file's unmarked block, which nevertheless
    // counts as claimed by the list, hence two messages.
    const std::vector<Row> table{
        {"two files' chains cross",
         [](WrittenArchive& a) { a.put_u32(a.file(two_block_file).blocks.at(0), a.file(long_file).blocks.at(1)); },
         {"is claimed by file 0x01000004 and by file 0x02000001"}},
        {"a file's chain runs into a directory node",
         [](WrittenArchive& a) { a.put_u32(a.file(two_block_file).blocks.at(0), a.nodes.back().blocks.at(0)); },
         {"is claimed by file 0x01000004 and by the directory node at"}},
        {"the free list runs into a file",
         [](WrittenArchive& a) { a.put_u32(a.free_blocks.back(), a.file(long_file).blocks.at(3) | 0x80000000U); },
         {"is on the free list but not marked free", "is claimed by the free list and by file 0x02000001"}},
    };
    for (const std::uint32_t block_size : {256U, 1024U}) {
        auto spec = fernhollow::tests::small_archive_spec(block_size);
        spec.scatter_seed = 8;
        spec.free_blocks = 2;
        const auto sound = write_dat(spec);
        for (const auto& row : table) {
            CAPTURE(block_size);
            CAPTURE(row.name);
            const auto verification = verified_with(sound, row.plant);
            const auto said = listing(verification);
            CAPTURE(said);
            CHECK_FALSE(verification.sound());
            // Only the words are checked, not the number of faults, because a plant has side
            // effects: the two-block file's former second block, for one, is now claimed by no
            // record.
            for (const auto& part : row.said) CHECK(said.find(part) != std::string::npos);
        }
    }
}

TEST_CASE("verify: a broken free list, counts that disagree, lost space and a longer file")
{
    auto spec = fernhollow::tests::small_archive_spec(1024);
    spec.free_blocks = 3;
    const auto sound = write_dat(spec);
    struct Row {
        std::string_view name;
        Plant plant;
        std::uint64_t damage, warnings;
        std::string_view said;
    };
    // A fault that breaks off the free list also skips the comparison with the header's count and
    // last block. The loop is met after all three free blocks were claimed, so nothing is lost: 1
    // damage, 0 warnings. With the head past the end none of them is claimed, so the lost blocks
    // add 1 warning.
    const std::vector<Row> table{
        {"a loop", [](WrittenArchive& a) { a.put_u32(a.free_blocks.back(), a.free_blocks.front() | 0x80000000U); }, 1,
         0, "the free list passes the block at"},
        {"a head past the end",
         [](WrittenArchive& a) { a.put_u32(free_head_at, static_cast<std::uint32_t>(a.bytes.size())); }, 1, 1,
         "the free list leads from the header to"},
        {"a count one too many", [](WrittenArchive& a) { a.put_u32(free_count_at, 4); }, 0, 1,
         "the header counts 4 free blocks, the free list holds 3"},
        {"no free list, its blocks lost",
         [](WrittenArchive& a) {
             // The header's last free block keeps its old value: for an empty list it is not
             // compared, which leaves the 3 * 1024 = 3072 lost bytes as the only warning.
             a.put_u32(free_head_at, 0);
             a.put_u32(free_count_at, 0);
         },
         0, 1, "3 blocks (3072 bytes) that no record claims"},
        {"a file longer than its header says", [](WrittenArchive& a) { a.bytes += std::string(100, 'x'); }, 0, 1,
         "100 more than its header says"},
    };
    for (const auto& row : table) {
        CAPTURE(row.name);
        const auto verification = verified_with(sound, row.plant);
        const auto said = listing(verification);
        CAPTURE(said);
        CHECK(verification.damage == row.damage);
        CHECK(verification.warnings == row.warnings);
        CHECK(said.find(row.said) != std::string::npos);
    }
}

TEST_CASE("verify: lost blocks are counted and the first of them named, wherever in the archive they lie")
{
    // Unscattered, the free blocks are the archive's last: the last of them ends the claim map's last word.
    for (const std::uint32_t scatter_seed : {0U, 5U}) {
        // The claim map is kept in words of 64 bits. Runs of 63, 64 and 130 blocks fall just short
        // of a word, match one in length, and reach over at least two word boundaries when
        // unscattered.
        for (const std::size_t lost : {1U, 63U, 64U, 130U}) {
            CAPTURE(scatter_seed);
            CAPTURE(lost);
            auto spec = fernhollow::tests::small_archive_spec(256);
            spec.free_blocks = lost;
            spec.scatter_seed = scatter_seed;
            const auto sound = write_dat(spec);
            const auto verification = verified_with(sound, [](WrittenArchive& a) {
                a.put_u32(free_head_at, 0);
                a.put_u32(free_count_at, 0);
            });
            CHECK(verification.damage == 0);
            REQUIRE(verification.faults.size() == 1);
            // The first lost block is the one at the lowest offset, which in a scattered archive
            // need not be the first on the former free list. For 130 blocks the words give 130 *
            // 256 = 33280 bytes.
            CHECK(verification.faults.front().what ==
                  std::to_string(lost) + (lost == 1 ? " block (" : " blocks (") + std::to_string(lost * 256) +
                      " bytes) that no record claims, the first at " +
                      fernhollow::hex(*std::ranges::min_element(sound.free_blocks)));
        }
    }
}

TEST_CASE("verify: a damaged node is passed over and the rest read, and faults beyond the first kept are counted")
{
    auto spec = fernhollow::tests::small_archive_spec(256);
    auto written = write_dat(spec);
    // A leaf is chosen because an inner node would take the whole subtree below it along, and the
    // number of lost files would no longer be its own ids alone.
    const auto& leaf = *std::ranges::find_if(written.nodes, [](const auto& node) { return node.children.empty(); });
    const auto lost_files = leaf.ids.size();
    // The count of entries follows the node's 62 child offsets of 4 bytes, at 62 * 4 = 248. The
    // place is counted within the record, which is spread over several blocks of 256 bytes. 62 is
    // one more than a node can hold.
    written.put_in_record(leaf.blocks, 248, 62);
    const auto verification = verified(written.bytes);
    CAPTURE(listing(verification));
    CHECK(verification.damage == 1);
    CHECK(listing(verification).find("holds 62 entries, more than 61") != std::string::npos);
    // An unreadable node gives no entries at all, so its files go uncounted, unlike a file whose
    // own entry is wrong.
    CHECK(verification.files == written.files.size() - lost_files);

    // Every file's first link broken, one fault each: with two kept, every file is still named.
    auto everywhere = write_dat(fernhollow::tests::small_archive_spec(256));
    std::size_t broken = 0;
    for (const auto& file : everywhere.files) {
        // A file held in one block needs no further link, so breaking it would not give the fault
        // that is counted here.
        if (file.blocks.size() < 2) continue;
        everywhere.put_u32(file.blocks.front(), 0);
        ++broken;
    }
    const auto all = verified(everywhere.bytes);
    // There must be more faults than the two kept below, or the cap would not be put to the test.
    REQUIRE(all.faults.size() > 2);
    for (const unsigned threads : {1U, 2U, 4U}) {
        CAPTURE(threads);
        const auto capped = verified(everywhere.bytes, {.threads = threads, .faults_kept = 2});
        CHECK(capped.damage == broken);
        CHECK(capped.damaged_files == broken);
        // The same faults in the same order, whatever the number of threads: which ones are kept
        // must not depend on who finds them first.
        CHECK(capped.faults == all.faults);
        CHECK(capped.faults_not_kept == 0);
    }

    // Past the cap, a fault that names no file not named yet is counted, not kept: a chain that crosses
    // into another file's is named with the other file, and then for ending early, which is not kept.
    auto crossed = write_dat(fernhollow::tests::small_archive_spec(256));
    // The long file's chain now runs through its own first two blocks, then through both blocks of
    // the other file, and ends there: two blocks are shared, and the long file falls short of its
    // size.
    crossed.put_u32(crossed.file(long_file).blocks.at(1), crossed.file(two_block_file).blocks.at(0));
    const auto shortened = verified(crossed.bytes, {.faults_kept = 1});
    const auto said = listing(shortened);
    CAPTURE(said);
    // The crossing names both files and so accounts for both damaged ones. The chain's early end
    // is the second damage, and it is the one left out.
    CHECK(shortened.damaged_files == 2);
    CHECK(shortened.damage == 2);
    REQUIRE(shortened.faults.size() == 2);  // the lost blocks' warning, told first, and the crossing
    CHECK(said.find("2 blocks, the first at " + fernhollow::hex(crossed.file(two_block_file).blocks.at(0)) +
                    ", are claimed by file 0x01000004 and by file 0x02000001") != std::string::npos);
    CHECK(said.find("'s chain ends at") == std::string::npos);
    CHECK(shortened.faults_not_kept == 1);
}

TEST_CASE("verify: sibling nodes that cannot be read are each a fault, and the siblings between them are read")
{
    auto spec = fernhollow::tests::small_archive_spec(256);
    // With nodes this small, forty more files make a directory deep enough to have an inner node
    // with four leaves below it.
    for (std::uint32_t i = 0; i < 40; ++i) spec.files.push_back({0x0A000000 + i, pattern_bytes(300, i)});
    spec.node_capacity = 4;
    spec.scatter_seed = 5;
    auto written = write_dat(spec);
    // depth() counts levels, while a node's own depth starts from 0 at the root: of 3 levels, the
    // leaves are at depth 2 and the parent sought is at depth 1.
    const auto depth = written.depth();
    // A node whose children are leaves, three of them at least.
    const auto parent = std::ranges::find_if(
        written.nodes, [&](const auto& node) { return node.children.size() >= 3 && node.depth + 2 == depth; });
    REQUIRE(parent != written.nodes.end());
    // The plants below need the child at index 3 as well, one more than the search asks for.
    REQUIRE(parent->children.size() >= 4);
    const auto node_at = [&](std::uint32_t offset) {
        // The offset must be that of a written node, since the search result is used directly.
        return *std::ranges::find(written.nodes, offset, &fernhollow::tests::WrittenNode::offset);
    };
    const auto first = node_at(parent->children.at(0));
    const auto third = node_at(parent->children.at(2));
    const auto end = static_cast<std::uint32_t>(written.bytes.size());
    // Only the high bit is added and the link below it kept, so the free mark is the node's one
    // fault. The second child is left whole, to show that the walk goes on between broken
    // siblings.
    written.put_u32(first.blocks.at(0), written.u32_at(first.blocks.at(0)) | 0x80000000U);  // marked free
    written.put_u32(third.blocks.at(1), end);                                               // runs off the end
    written.put_in_record(parent->blocks, 3 * 4, parent->offset);  // the fourth leads back up: a loop
    const auto verification = verified(written.bytes, {.threads = 2});
    const auto said = listing(verification);
    CAPTURE(said);
    CHECK(verification.damage == 3);
    CHECK(said.find("reaches the block at " + fernhollow::hex(first.blocks.at(0)) + ", which is marked free") !=
          std::string::npos);
    CHECK(said.find("the directory node at " + fernhollow::hex(third.offset) + "'s chain leads from the block at") !=
          std::string::npos);
    CHECK(said.find("the directory node at " + fernhollow::hex(parent->offset) + " leads back to the node at " +
                    fernhollow::hex(parent->offset)) != std::string::npos);
    // The fourth child is itself undamaged, but its parent no longer leads to it, so its files are
    // lost like those of the two unreadable nodes.
    const auto lost_files = first.ids.size() + third.ids.size() + node_at(parent->children.at(3)).ids.size();
    CHECK(verification.files == written.files.size() - lost_files);  // the second child's files among them
}

TEST_CASE("verify: a file of one block is damaged exactly when reading it fails, with the read's words")
{
    const auto sound = write_dat(fernhollow::tests::small_archive_spec(256));
    // An uncompressed file with bytes in a single block is what the verifier takes by its short
    // way, without following a chain. That way has to judge just as the ordinary read does.
    const auto one_block = std::ranges::find_if(sound.files, [](const auto& file) {
        return file.blocks.size() == 1 && (file.flags & 1U) == 0 && file.size > 0;
    });
    REQUIRE(one_block != sound.files.end());
    const auto block = one_block->blocks.at(0);
    const auto end = static_cast<std::uint32_t>(sound.bytes.size());
    const std::vector<std::pair<std::string_view, Plant>> table{
        {"its link anything but a free mark", [&](WrittenArchive& a) { a.put_u32(block, 0x1234567); }},
        {"its block marked free", [&](WrittenArchive& a) { a.put_u32(block, 0x80000000U); }},
        {"an offset past the end", [&](WrittenArchive& a) { a.put_entry(one_block->id, EntryField::Offset, end); }},
        {"an offset inside a block",
         [&](WrittenArchive& a) { a.put_entry(one_block->id, EntryField::Offset, block + 4); }},
        {"no bytes", [&](WrittenArchive& a) { a.put_entry(one_block->id, EntryField::Size, 0); }},
    };
    for (const auto& [name, plant] : table) {
        CAPTURE(name);
        auto planted = sound;
        plant(planted);
        const auto archive = fernhollow::tests::open_in_memory(planted.bytes);
        REQUIRE(archive);
        const auto read = archive->read(one_block->id);
        const auto verification = verified(planted.bytes);
        const auto fault = std::ranges::find(verification.faults, std::optional{one_block->id}, &DatFault::file_id);
        CAPTURE(listing(verification));
        // No row states whether it is damage; the read decides. A read that succeeds must leave no
        // fault for this file, and one that fails must have a fault, so the check holds both ways.
        REQUIRE(read.has_value() == (fault == verification.faults.end()));
        if (!read) CHECK(fault->what == std::get<fernhollow::DatError::Corruption>(read.error().value).detail);
    }
}

TEST_CASE("verify: a directory too deep, or leading back to its root from far below, is found on any threads")
{
    const auto lopsided = [](std::uint32_t files) {
        // Without an iteration record the directory holds the numbered files alone, and the counts
        // of lost files come from these.
        DatArchiveSpec spec{.block_size = 256, .iteration = std::nullopt, .lopsided = true};
        for (std::uint32_t id = 1; id <= files; ++id) spec.files.push_back({id, pattern_bytes(id % 300, id)});
        return write_dat(spec);
    };
    const auto files_in = [](const WrittenArchive& archive, std::size_t from_depth) {
        std::size_t files = 0;
        for (const auto& node : archive.nodes) files += node.depth >= from_depth ? node.ids.size() : 0;
        return files;
    };
    auto deep = lopsided(65);
    // One level more than the 32 allowed: depths start from 0, so the nodes at depth 32 are the
    // ones refused.
    REQUIRE(deep.depth() == 33);
    auto looped = lopsided(41);
    // Leaves are rated 0, so the deepest node that has children wins.
    const auto& last_inner = *std::ranges::max_element(
        looped.nodes, {}, [](const auto& node) { return node.children.empty() ? 0 : node.depth; });
    // The depth of that node's children. No node lies deeper, so files_in counts only the files of
    // these children.
    const auto cut_at = last_inner.depth + 1;
    looped.put_in_record(last_inner.blocks, 4, looped.nodes.front().offset);  // its second child: the root
    struct Row {
        std::string_view name;
        const WrittenArchive& archive;
        std::string said;
        std::size_t damage, lost;
    };
    const std::vector<Row> table{
        {"33 levels", deep, "more than 32 levels deep",
         static_cast<std::size_t>(std::ranges::count(deep.nodes, std::size_t{32}, &WrittenNode::depth)),
         files_in(deep, 32)},  // each node too deep is a fault
        {"a loop to the root", looped,
         "the directory node at " + fernhollow::hex(last_inner.offset) + " leads back to the node at " +
             fernhollow::hex(looped.nodes.front().offset),
         1, files_in(looped, cut_at) - 1},  // the child's left sibling, a leaf, is still read
    };
    for (const auto& row : table) {
        // Below its top the directory is walked one subtree at a time, even on a single thread.
        // The depth and the way back to the root must therefore carry over to whichever thread
        // takes the subtree.
        for (const unsigned threads : {1U, 2U, 5U}) {
            CAPTURE(row.name);
            CAPTURE(threads);
            const auto verification = verified(row.archive.bytes, {.threads = threads});
            const auto said = listing(verification);
            CAPTURE(said);
            CHECK(verification.damage == row.damage);
            CHECK(said.find(row.said) != std::string::npos);
            CHECK(verification.files == row.archive.files.size() - row.lost);
        }
    }
}

TEST_CASE("verify: the iteration record is read in full, and every form the reader refuses is damage")
{
    struct Row {
        std::string_view name;
        std::string record;
        std::string_view says;
    };
    // A run of -5 with start 1 stands for iterations 1 to 5. In the last row, -6 from 1 and -6
    // from 7 give 1 to 6 and 7 to 12, 12 iterations against a count of 10. {10, -5} stops after
    // two values of 4 bytes, hence byte 8.
    const std::vector<Row> table{
        {"a count below 0", fernhollow::tests::le32s({-1}),
         "the iteration record counts -1 iterations, fewer than none"},
        {"a run above 0", fernhollow::tests::le32s({10, 10, 1}), "the iteration record gives run 1 as 10, not below 0"},
        {"a record that ends inside a run", fernhollow::tests::le32s({10, -5}),
         "the iteration record ends at byte 8, inside its start of run 1"},
        // Iterations 1 to 5 and 5 to 9: they meet at one iteration.
        {"runs that share an iteration", fernhollow::tests::le32s({10, -5, 1, -5, 5}),
         "the iteration record gives iteration 5 in two runs"},
        {"runs that add up to more than the count", fernhollow::tests::le32s({10, -6, 1, -6, 7}),
         "the iteration record holds 12 iterations by the end of run 2, more than its count of 10"},
    };
    for (const auto& row : table) {
        CAPTURE(row.name);
        auto spec = fernhollow::tests::small_archive_spec(1024);
        // The writer's own record is left out, so that the broken one, added as a plain file under
        // the same id, is the only one.
        spec.iteration = std::nullopt;
        spec.files.push_back({fernhollow::iteration_record_id, row.record});
        const auto written = write_dat(spec);
        const auto archive = fernhollow::tests::open_in_memory(written.bytes);
        REQUIRE(archive);
        const auto refused = archive->iteration();
        REQUIRE_FALSE(refused);
        CHECK(fernhollow::predicate(refused.error()) == "is damaged: " + std::string{row.says});
        const auto verification = fernhollow::verify(*archive);
        REQUIRE(verification);
        CHECK_FALSE(verification->sound());
        CHECK(verification->damaged_files == 1);
        // The record's chain is whole and its blocks are claimed, so only the decoding fails, and
        // no warning joins the fault. Its words are the detail alone, without the reader's "is
        // damaged: " in front.
        REQUIRE(verification->faults.size() == 1);
        CHECK(verification->faults.front().file_id == fernhollow::iteration_record_id);
        CHECK(verification->faults.front().what == row.says);
    }
}

TEST_CASE("verify: at the edges of its counts: no files, blocks filling the claim map's last word, all blocks free")
{
    // A directory of no entries at all: the root may hold none.
    const auto empty = verified(fernhollow::tests::write_dat({.iteration = std::nullopt}).bytes);
    CHECK(listing(empty) == "");
    CHECK(empty.files == 0);

    // Lost blocks that end exactly at the 64th bit of the claim map's last word.
    auto spec = fernhollow::tests::small_archive_spec(256);
    spec.free_blocks = 1;
    // The blocks begin at byte 512 and take 256 bytes each.
    const auto blocks = [](const WrittenArchive& a) { return (a.bytes.size() - 512) / 256; };
    // Free blocks are added until the total is a multiple of 64. If one free block gives 70
    // blocks, 70 % 64 = 6 and 58 more make 128; the outer remainder adds none when the total
    // already fits.
    spec.free_blocks += (64 - blocks(write_dat(spec)) % 64) % 64;
    const auto filled = write_dat(spec);
    REQUIRE(blocks(filled) % 64 == 0);
    REQUIRE(std::ranges::max(filled.free_blocks) == filled.bytes.size() - 256);  // the very last block
    const auto lost = verified_with(filled, [](WrittenArchive& a) {
        a.put_u32(free_head_at, 0);
        a.put_u32(free_count_at, 0);
    });
    REQUIRE(lost.faults.size() == 1);
    CHECK(lost.faults.front().what.starts_with(std::to_string(spec.free_blocks) + " blocks ("));

    // A free list that holds every block of the archive, none twice, is no loop, and its count is right.
    const auto all_free = verified_with(filled, [&](WrittenArchive& a) {
        const auto count = static_cast<std::uint32_t>(blocks(a));
        // Block i links to block i + 1 with the free mark set: the first, at 512, holds 768 |
        // 0x80000000. The last holds the bare mark, which ends the list. This overwrites the links
        // of files and nodes too.
        for (std::uint32_t i = 0; i < count; ++i) {
            a.put_u32(512 + (i * 256), i + 1 < count ? (512 + ((i + 1) * 256)) | 0x80000000U : 0x80000000U);
        }
        a.put_u32(free_head_at, 512);
        a.put_u32(free_head_at + 4, 512 + ((count - 1) * 256));
        a.put_u32(free_count_at, count);
    });
    const auto said = listing(all_free);
    CAPTURE(said);
    // The archive is far from sound now, so the faults are not compared as a whole. What matters
    // is that a list as long as the archive has blocks is not taken for a loop, and that the
    // header agrees with it.
    CHECK(said.find("loop") == std::string::npos);
    CHECK(said.find("free blocks, the free list holds") == std::string::npos);
    CHECK(said.find("the header gives the last free block") == std::string::npos);
    CHECK(said.find("which is marked free") != std::string::npos);  // the root's block
}
