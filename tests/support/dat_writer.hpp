// Archives of the client's DAT layout, written for tests from a description: block size, kind, files,
// how full the directory's nodes are, where blocks go. Independent of the reader: it shares no code with
// it, so that one cannot hide the other's mistake. It also reports where it put everything, so that a
// test can damage exactly one thing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow::tests {

struct DatFileSpec {
    std::uint32_t id;
    std::string contents;
    bool compressed = false;
    // The stored bytes as given, in place of `contents` (kept as the written file's contents, which may be
    // left empty): for a compressed file of a length no test would hold in memory (repeated_compressed).
    std::optional<std::string> stored = std::nullopt;
};

// A compressed file's stored bytes: its length, then a zlib stream of `head` and after it `pattern` repeated,
// `length` bytes in all, made a piece at a time, so that a file of hundreds of megabytes costs its stream's
// size alone.
std::string repeated_compressed(std::string_view head, std::string_view pattern, std::uint64_t length);

struct IterationSpec {
    std::int32_t number = 2072;
    // One (-number, 1) pair; otherwise two pairs, 1 to number - 3 and number + 1 to number + 3, which miss
    // the last three iterations up to number.
    bool complete = true;
};

struct DatArchiveSpec {
    std::uint32_t block_size = 1024;
    std::uint32_t data_set = 1;  // portal
    std::uint32_t subset = 0;
    std::vector<DatFileSpec> files{};  // any order; written in ascending id order
    std::size_t node_capacity = 61;    // entries per node at most, from 2: fewer make a deeper tree
    std::uint32_t scatter_seed = 0;    // 0 keeps each chain in file order; any other seed shuffles all blocks
    std::optional<IterationSpec> iteration = IterationSpec{};  // the record 0xFFFF0001, added to the files
    std::size_t free_blocks = 0;
    bool editor_fill = false;  // unused child slots 0xCDCDCDCD and unused entries filled, as one editor does
    // Instead of a balanced tree, one leaning right: each inner node holds one entry, a leaf of one entry on
    // its left and the rest on its right, so 2n + 1 files make n + 1 levels.
    bool lopsided = false;
};

struct WrittenFile {
    std::uint32_t flags, id, offset, size, date, iteration;
    std::size_t node;                   // which node holds its entry
    std::size_t entry_at;               // where in that node's record
    std::vector<std::uint32_t> blocks;  // its chain, in order
    std::string contents;               // as read back: inflated
};

struct WrittenNode {
    std::uint32_t offset;
    std::vector<std::uint32_t> blocks;
    std::size_t depth;  // 0 for the root
    std::vector<std::uint32_t> ids;
    std::vector<std::uint32_t> children;  // empty for a leaf
};

// The six fields of a directory entry, in their order.
enum class EntryField { Flags, Id, Offset, Size, Date, Iteration };

struct WrittenArchive {
    std::string bytes;
    std::vector<WrittenFile> files;  // ascending ids, the iteration record among them
    std::vector<WrittenNode> nodes;  // root first, then depth first
    std::vector<std::uint32_t> free_blocks;

    static constexpr std::size_t header_at = 0x140;

    const WrittenFile& file(std::uint32_t id) const;
    std::uint32_t u32_at(std::size_t at) const;
    void put_u32(std::size_t at, std::uint32_t value);
    // A u32 at `at` within the record whose chain is `blocks`, wherever its bytes fall.
    void put_in_record(const std::vector<std::uint32_t>& blocks, std::size_t at, std::uint32_t value);
    void put_entry(std::uint32_t id, EntryField field, std::uint32_t value);
    std::uint32_t block_size() const;
    std::size_t depth() const;  // levels of the directory
};

WrittenArchive write_dat(const DatArchiveSpec& spec);

// The four bytes of a u32 as the archive holds it, little-endian: for records a test writes itself.
std::string le32(std::uint32_t value);
// i32s one after another, as a record of them holds them (the iteration record's count and runs).
std::string le32s(std::initializer_list<std::int32_t> values);

// Deterministic bytes of any length, different for each seed.
std::string pattern_bytes(std::size_t size, std::uint32_t seed);

// A small valid archive of several levels: compressed, empty and multi-block files among a dozen or so.
DatArchiveSpec small_archive_spec(std::uint32_t block_size = 1024);
// Files of that archive which tests damage by name.
namespace small_archive {
inline constexpr std::uint32_t long_file = 0x02000001;        // five blocks and more at either block size
inline constexpr std::uint32_t compressed_file = 0x04000001;  // 3000 bytes inflated
inline constexpr std::uint32_t two_block_file = 0x01000004;   // one byte into its second block
}  // namespace small_archive

// Archives the size of the last retail client's, for the benchmarks: a portal archive of 79,694 files and
// about 0.9 GB, and a cell archive of 805,348 files in blocks of 256, its blocks scattered over the file.
DatArchiveSpec portal_sized_spec();
DatArchiveSpec cell_sized_spec();

// Valid archives of a kind, ready to be saved as files: for the tests of the program and its session.
std::string portal_sample();  // client_portal.dat's kind
std::string cell_sample();    // client_cell_1.dat's kind, blocks of 256

}  // namespace fernhollow::tests
