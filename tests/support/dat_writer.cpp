/*
 * Builds a DAT archive in memory from a description, plus the specs and byte patterns that feed
 * it. write_dat turns the files into their stored bytes, shapes a directory tree over the sorted
 * ids, then hands out blocks for nodes, files and free space, and writes records last, because a
 * directory record holds offsets that must be known by then. One index runs through the sorted
 * specs, the stored bytes, the tree's entries and the written files, so their order must not
 * change midway. The WrittenArchive edits rely on the positions noted during writing.
 */
#include "support/dat_writer.hpp"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <stdexcept>

namespace fernhollow::tests {
namespace {

constexpr std::uint32_t magic = 0x5442;
// The header starts at 0x140 (320) and its last field, at 0x4C, ends 80 bytes on, at 400. The
// first block begins at or after this.
constexpr std::size_t header_end = 400;
// 62 child slots of 4 bytes (248), the entry count (4) and 61 entries of 24 bytes (1464) make
// 1716. The offsets 248 and 252 in write_dat follow from the same sum.
constexpr std::size_t node_size = 1716;
constexpr std::size_t children_in_node = 62;
// One fewer than the child slots, since n entries separate n + 1 subtrees.
constexpr std::size_t entries_in_node = 61;
constexpr std::uint32_t free_mark = 0x80000000;
constexpr std::uint32_t iteration_id = 0xFFFF0001;
constexpr std::uint32_t editor_garbage = 0xCDCDCDCD;

// Little-endian whatever the host's byte order. The bytes must exist already: at() throws instead
// of growing the string.
void put(std::string& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<char>((value >> (8 * i)) & 0xFFU);
}

std::string stored_form(const DatFileSpec& file)
{
    // Given bytes win over the compressed flag and are used untouched, so they must already carry
    // their own length prefix if the file is marked compressed.
    if (file.stored) return *file.stored;
    if (!file.compressed) return file.contents;
    uLongf size = compressBound(static_cast<uLong>(file.contents.size()));
    std::string stream(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(stream.data()), &size, reinterpret_cast<const Bytef*>(file.contents.data()),
                  static_cast<uLong>(file.contents.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("zlib could not compress a test file");
    }
    // compress2 has replaced the worst-case bound in size with the real length; without the cut
    // the stream would end in zero bytes.
    stream.resize(size);
    std::string stored(4, '\0');
    // The prefix is the inflated length, not the stream's. An empty compressed file therefore
    // still stores four zero bytes and a short stream, and takes up a block.
    put(stored, 0, static_cast<std::uint32_t>(file.contents.size()));
    return stored + stream;
}

}  // namespace

std::string repeated_compressed(std::string_view head, std::string_view pattern, std::uint64_t length)
{
    // Holds whole repeats of the pattern, at least 1 MiB of them, so that one piece can follow
    // another without a break in the pattern. The pattern must not be empty, or the piece would
    // not grow.
    std::string piece;
    while (piece.size() < (std::size_t{1} << 20U)) piece.append(pattern);
    piece.resize(piece.size() - (piece.size() % pattern.size()));
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK) throw std::runtime_error("deflateInit");
    std::string stored(4, '\0');
    put(stored, 0, static_cast<std::uint32_t>(length));
    std::string out(std::size_t{1} << 16U, '\0');
    std::string first{head};
    // The end is tested at the bottom, so a length of 0 still makes one pass with Z_FINISH and
    // yields a complete stream. A length shorter than the head cuts the head.
    for (std::uint64_t left = length;;) {
        // The head first, on its own; then the pattern a piece at a time.
        auto& in = first.empty() ? piece : first;
        const auto now = static_cast<std::size_t>(std::min<std::uint64_t>(left, in.size()));
        left -= now;
        stream.next_in = reinterpret_cast<Bytef*>(in.data());
        stream.avail_in = static_cast<uInt>(now);
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        // A full output buffer may mean that deflate holds more, so it is called again with the
        // same flush. On the last piece, room left over is not enough: the stream is complete at
        // Z_STREAM_END.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            status = deflate(&stream, flush);
            stored.append(out.data(), out.size() - stream.avail_out);
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        // Emptying the head is what switches the next pass to the pattern.
        first.clear();
        if (left == 0) break;
    }
    deflateEnd(&stream);
    return stored;
}

namespace {

std::string iteration_record(const IterationSpec& iteration)
{
    const auto n = iteration.number;
    // For number 2072 the complete record is 2072, -2072, 1 (12 bytes); the incomplete one is
    // 2072, -2069, 1, -3, 2073 (20 bytes), leaving out 2070 to 2072.
    std::vector<std::int32_t> values{n};
    if (iteration.complete) {
        values.insert(values.end(), {-n, 1});
    } else {
        values.insert(values.end(), {-(n - 3), 1, -3, n + 1});
    }
    std::string record(values.size() * 4, '\0');
    for (std::size_t i = 0; i < values.size(); ++i) put(record, i * 4, static_cast<std::uint32_t>(values[i]));
    return record;
}

// The directory's shape before anything is placed: entries are indices into the sorted files.
struct TreeNode {
    std::size_t depth = 0;
    std::vector<std::size_t> entries;
    std::vector<std::size_t> children;  // indices into the node list
};

// Decides which sorted file goes into which node, without knowing about blocks or offsets. A node
// is added before its children, so the root is at index 0 and the list is in depth-first order.
class TreeBuilder {
public:
    explicit TreeBuilder(std::size_t capacity) : capacity_(capacity)
    {
        // A capacity of 1 could not keep subtrees filled: two entries would put one in the parent
        // and leave a single one for two children.
        if (capacity < 2 || capacity > entries_in_node) throw std::invalid_argument("node capacity from 2 to 61");
    }

    // Entries first..last (exclusive) under a new node; returns its index. Subtrees are as even as can be
    // and never empty, as in a B-tree.
    std::size_t build(std::size_t first, std::size_t last, std::size_t depth)
    {
        const std::size_t index = nodes.size();
        nodes.push_back({depth, {}, {}});
        const std::size_t count = last - first;
        if (count <= capacity_) {
            for (std::size_t i = first; i < last; ++i) nodes[index].entries.push_back(i);
            return index;
        }
        // Grows a level at a time while a full subtree is still too small for the count. With
        // capacity 3 it goes 3, 15, 63: four subtrees of 3 and the three entries between them make
        // 15.
        std::size_t subtree = capacity_;  // the most entries a subtree one level lower holds
        while ((subtree + 1) * (capacity_ + 1) - 1 < count) subtree = (subtree + 1) * (capacity_ + 1) - 1;
        // The fewest children that can hold the count, rounded up. For 21 entries at capacity 3,
        // subtree is 15 and (21 + 1 + 15) / 16 gives 2 children; the 20 entries below split into
        // 10 and 10. Each 10 then gets (10 + 1 + 3) / 4 = 3 leaves, of 3, 3 and 2.
        const std::size_t children =
            std::min(capacity_ + 1, std::max<std::size_t>(2, (count + 1 + subtree) / (subtree + 1)));
        const std::size_t below = count - (children - 1);
        std::size_t next = first;
        for (std::size_t child = 0; child < children; ++child) {
            const std::size_t size = below / children + (child < below % children ? 1 : 0);
            // The recursion adds to nodes and may move its storage, so the parent is looked up
            // again by index afterwards. A reference held across this call would dangle.
            const auto built = build(next, next + size, depth + 1);
            nodes[index].children.push_back(built);
            next += size;
            // The entry after each subtree but the last stays in this node as the separator, which
            // keeps an in-order walk ascending.
            if (child + 1 < children) nodes[index].entries.push_back(next++);
        }
        return index;
    }

    // Ignores the capacity, as no node here holds more than two entries. Splitting starts at three
    // files, so the right side has at least one: 5 files give a root, an inner node and a leaf
    // down the right, three levels.
    std::size_t build_lopsided(std::size_t first, std::size_t last, std::size_t depth)
    {
        const std::size_t index = nodes.size();
        nodes.push_back({depth, {}, {}});
        if (last - first <= 2) {
            for (std::size_t i = first; i < last; ++i) nodes[index].entries.push_back(i);
            return index;
        }
        const auto left = build(first, first + 1, depth + 1);
        nodes[index].children.push_back(left);
        nodes[index].entries.push_back(first + 1);
        const auto right = build_lopsided(first + 2, last, depth + 1);
        nodes[index].children.push_back(right);
        return index;
    }

    std::vector<TreeNode> nodes;

private:
    std::size_t capacity_;
};

// Deterministic on every standard library: std::shuffle's steps are the library's own.
std::vector<std::uint32_t> block_order(std::size_t count, std::uint32_t seed)
{
    // A permutation of block numbers, not offsets. The output of mt19937 is fixed by the standard
    // and the swaps are spelled out here, so a seed gives the same archive everywhere.
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0U);
    if (seed == 0) return order;
    std::mt19937 random{seed};
    for (std::size_t i = count; i > 1; --i) std::swap(order[i - 1], order[random() % i]);
    return order;
}

// Rounds up over the block size less its 4-byte link. With blocks of 1024, 1020 bytes need one
// block, 1021 need two and 0 need none. The block size must be more than 4.
std::size_t blocks_for(std::size_t size, std::uint32_t block_size)
{
    return (size + block_size - 5) / (block_size - 4);
}

}  // namespace

const WrittenFile& WrittenArchive::file(std::uint32_t id) const
{
    const auto found = std::ranges::find(files, id, &WrittenFile::id);
    if (found == files.end()) throw std::out_of_range("no such file in the written archive");
    return *found;
}

std::uint32_t WrittenArchive::u32_at(std::size_t at) const
{
    std::uint32_t value = 0;
    // Through unsigned char first, or a byte from 0x80 up could be sign-extended and spill into
    // the higher bytes.
    for (std::size_t i = 0; i < 4; ++i) value |= std::uint32_t{static_cast<unsigned char>(bytes.at(at + i))} << (8 * i);
    return value;
}

void WrittenArchive::put_u32(std::size_t at, std::uint32_t value)
{
    put(bytes, at, value);
}

void WrittenArchive::put_in_record(const std::vector<std::uint32_t>& blocks, std::size_t at, std::uint32_t value)
{
    // The block size comes from the archive's own header, so a test that overwrites that field as
    // well should do it after its record edits.
    const std::size_t payload = block_size() - 4;
    for (std::size_t i = 0; i < 4; ++i, ++at) {
        // Each byte finds its own block, as a value may straddle two. With blocks of 1024, a value
        // at 1018 puts two bytes at the end of the first block and two just after the second
        // block's link.
        bytes.at(blocks.at(at / payload) + 4 + at % payload) = static_cast<char>((value >> (8 * i)) & 0xFFU);
    }
}

void WrittenArchive::put_entry(std::uint32_t id, EntryField field, std::uint32_t value)
{
    // Looks the entry up in the notes made at writing, which edits leave alone: after its Id field
    // is overwritten, the file is still found under its old id.
    const auto& entry = file(id);
    put_in_record(nodes.at(entry.node).blocks, entry.entry_at + static_cast<std::size_t>(field) * 4, value);
}

std::uint32_t WrittenArchive::block_size() const
{
    return u32_at(header_at + 4);
}

std::size_t WrittenArchive::depth() const
{
    std::size_t deepest = 0;
    for (const auto& node : nodes) deepest = std::max(deepest, node.depth + 1);
    return deepest;
}

WrittenArchive write_dat(const DatArchiveSpec& spec)
{
    auto files = spec.files;
    if (spec.iteration) files.push_back({iteration_id, iteration_record(*spec.iteration), false});
    // The tree is built over positions in this order, so sorting has to come before it, and after
    // the iteration record is added.
    std::ranges::sort(files, {}, &DatFileSpec::id);
    std::vector<std::string> stored;
    stored.reserve(files.size());
    for (const auto& file : files) stored.push_back(stored_form(file));

    TreeBuilder tree{spec.node_capacity};
    if (spec.lopsided) {
        tree.build_lopsided(0, files.size(), 0);
    } else {
        tree.build(0, files.size(), 0);
    }

    // Every record's blocks, nodes first, from one order of all the archive's blocks.
    const auto bs = spec.block_size;
    // Must count exactly what is taken below. Too few and order.at throws in take; too many and
    // blocks are left that belong to no chain.
    std::size_t needed = spec.free_blocks;
    needed += tree.nodes.size() * blocks_for(node_size, bs);
    for (const auto& s : stored) needed += blocks_for(s.size(), bs);
    const auto order = block_order(needed, spec.scatter_seed);
    // The header's end rounded up to a whole block: 1024 for blocks of 1024, 512 for blocks of
    // 256.
    const std::uint32_t first_block = static_cast<std::uint32_t>((header_end + bs - 1) / bs * bs);
    std::size_t next = 0;
    // Hands out the next blocks of the order as byte offsets into the archive. The calls share one
    // position, so no block is given twice.
    const auto take = [&](std::size_t count) {
        std::vector<std::uint32_t> blocks;
        blocks.reserve(count);
        for (std::size_t i = 0; i < count; ++i) blocks.push_back(first_block + order.at(next++) * bs);
        return blocks;
    };

    WrittenArchive out;
    out.bytes.assign(first_block + needed * bs, '\0');
    // Nodes get their blocks before any record is written, because a parent's record names the
    // offsets of children that come later in the list.
    for (const auto& node : tree.nodes) {
        out.nodes.push_back({0, take(blocks_for(node_size, bs)), node.depth, {}, {}});
        out.nodes.back().offset = out.nodes.back().blocks.front();
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto size = static_cast<std::uint32_t>(stored[i].size());
        auto blocks = take(blocks_for(size, bs));
        const std::uint32_t flags = 0x00020000U | (files[i].compressed ? 1U : 0U);
        // An empty stored form has no chain and offset 0. The size beside it counts stored bytes,
        // length prefix included, not inflated ones.
        const std::uint32_t offset = blocks.empty() ? 0 : blocks.front();
        // The two zeros are the node and the place of its entry, filled in when the directory
        // records are written.
        out.files.push_back({flags, files[i].id, offset, size, 0x5F000000U + files[i].id % 1000, 1, 0, 0,
                             std::move(blocks), files[i].contents});
    }
    out.free_blocks = take(spec.free_blocks);

    // Chains: each block's link, then its share of the record.
    const auto write_chain = [&](const std::vector<std::uint32_t>& blocks, std::string_view record) {
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            // A link of 0 ends the chain. That is unambiguous because offset 0 lies before the
            // first block.
            put(out.bytes, blocks[b], b + 1 < blocks.size() ? blocks[b + 1] : 0);
            const auto chunk = record.substr(b * (bs - 4), bs - 4);
            std::ranges::copy(chunk, out.bytes.begin() + blocks[b] + 4);
        }
    };
    for (std::size_t n = 0; n < tree.nodes.size(); ++n) {
        const auto& shape = tree.nodes[n];
        auto& node = out.nodes[n];
        const std::uint32_t unused = spec.editor_fill ? editor_garbage : 0;
        std::string record(node_size, '\0');
        for (std::size_t slot = 0; slot < children_in_node; ++slot) {
            // In a leaf this filler goes into all 62 slots. The filler is kept out of
            // node.children, so the notes list real children even when the bytes hold garbage.
            std::uint32_t child = unused;
            if (slot < shape.children.size()) child = out.nodes[shape.children[slot]].offset;
            put(record, slot * 4, child);
            if (slot < shape.children.size()) node.children.push_back(child);
        }
        put(record, 248, static_cast<std::uint32_t>(shape.entries.size()));
        for (std::size_t e = 0; e < entries_in_node; ++e) {
            const std::size_t at = 252 + e * 24;
            if (e >= shape.entries.size()) {
                for (std::size_t field = 0; field < 6; ++field) put(record, at + field * 4, unused);
                continue;
            }
            auto& file = out.files[shape.entries[e]];
            // The order of these values must match EntryField, as put_entry multiplies the
            // enumerator by 4 to find the field.
            for (std::size_t field = 0;
                 const auto value : {file.flags, file.id, file.offset, file.size, file.date, file.iteration}) {
                put(record, at + field++ * 4, value);
            }
            file.node = n;
            file.entry_at = at;
            node.ids.push_back(file.id);
        }
        write_chain(node.blocks, record);
    }
    for (std::size_t i = 0; i < files.size(); ++i) write_chain(out.files[i].blocks, stored[i]);
    for (std::size_t f = 0; f < out.free_blocks.size(); ++f) {
        // Free blocks are chained too, with the top bit set on each link; the last holds the mark
        // alone. Their offsets must stay below 2 GiB to keep clear of that bit.
        put(out.bytes, out.free_blocks[f], free_mark | (f + 1 < out.free_blocks.size() ? out.free_blocks[f + 1] : 0));
    }

    // The transaction record's first bytes, then the header.
    put(out.bytes, 0x100, 0x004C5000);
    // Fields not set below (0x24, 0x28 and 0x38) keep the zeros the archive was filled with.
    const auto header = [&](std::size_t field, std::uint32_t value) {
        put(out.bytes, WrittenArchive::header_at + field, value);
    };
    const bool cell = spec.data_set == 2;
    header(0x00, magic);
    header(0x04, bs);
    header(0x08, static_cast<std::uint32_t>(out.bytes.size()));
    header(0x0C, spec.data_set);
    header(0x10, spec.subset);
    header(0x14, out.free_blocks.empty() ? 0 : out.free_blocks.front());
    header(0x18, out.free_blocks.empty() ? 0 : out.free_blocks.back());
    header(0x1C, static_cast<std::uint32_t>(out.free_blocks.size()));
    header(0x20, out.nodes.front().offset);
    header(0x2C, 0xCDCDCD00);  // LRU byte 0, then the padding real archives hold
    header(0x30, spec.data_set == 1 ? 0x25000000 : 0);
    header(0x34, cell ? 22 : 110);
    for (std::size_t i = 0; i < 16; ++i)
        out.bytes.at(WrittenArchive::header_at + 0x3C + i) = static_cast<char>(0xA0 + i);
    header(0x4C, 0x1A01);
    return out;
}

std::string le32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    put(bytes, 0, value);
    return bytes;
}

std::string le32s(std::initializer_list<std::int32_t> values)
{
    std::string record;
    for (const auto value : values) record += le32(static_cast<std::uint32_t>(value));
    return record;
}

std::string pattern_bytes(std::size_t size, std::uint32_t seed)
{
    std::string bytes(size, '\0');
    // The odd multiplier keeps different seeds at different starting states, with unsigned
    // wrap-around intended.
    std::uint32_t state = seed * 2654435761U + 1;
    for (auto& byte : bytes) {
        state = state * 1664525U + 1013904223U;
        // The top byte, since the low bits of such a generator repeat after short cycles. A
        // shorter run is a prefix of a longer one from the same seed.
        byte = static_cast<char>(state >> 24U);
    }
    return bytes;
}

DatArchiveSpec small_archive_spec(std::uint32_t block_size)
{
    DatArchiveSpec spec{.block_size = block_size, .node_capacity = 3};
    // Sizes are set by the payload, so the block boundary cases hold at either block size: at 1024
    // the files are 1020, 1021 and 5107 bytes, taking 1, 2 and 6 blocks.
    const std::size_t payload = block_size - 4;
    spec.files = {
        {0x01000001, pattern_bytes(10, 1)},
        {0x01000002, ""},                                 // empty
        {0x01000003, pattern_bytes(payload, 3)},          // exactly one block
        {0x01000004, pattern_bytes(payload + 1, 4)},      // one byte into a second
        {0x02000001, pattern_bytes(5 * payload + 7, 5)},  // several blocks
        {0x04000001, std::string(3000, 'p'), true},       // compressed
        {0x04000002, "", true},                           // compressed and empty
        {0x05000001, pattern_bytes(2000, 8), true},       // compressed, and not smaller for it
        {0x06000001, pattern_bytes(1, 9)},
        {0x08000001, pattern_bytes(300, 10)},
        {0x0E000001, pattern_bytes(64, 11)},
        {0x31000001, "strings"},
        {0x40000001, pattern_bytes(100, 13)},
        {0xFFFFFFFE, pattern_bytes(20, 14)},  // near the top of the id range
    };
    // These ids fall between others above; write_dat does the sorting. They bring the files to 20,
    // and with the iteration record 21 entries make three levels at capacity 3.
    for (std::uint32_t table = 2; table <= 7; ++table)
        spec.files.push_back({0x0E000000 + table, pattern_bytes(std::size_t{table} * 9, table)});
    return spec;
}

DatArchiveSpec portal_sized_spec()
{
    DatArchiveSpec spec{.node_capacity = 40, .scatter_seed = 3};
    spec.files.reserve(79'693);
    for (std::uint32_t i = 0; spec.files.size() < 79'693; ++i) {
        // Sizes run from 1000 to 21599. As 7919 and 20600 share no factor, the sizes go through
        // the whole range before repeating: 1000, 8919, 16838, 4157 and so on.
        spec.files.push_back({0x01000000U + i, std::string(1000 + (i * 7919U) % 20600, 'p')});
    }
    return spec;
}

DatArchiveSpec cell_sized_spec()
{
    DatArchiveSpec spec{.block_size = 256, .data_set = 2, .subset = 1, .node_capacity = 40, .scatter_seed = 1};
    spec.files.reserve(805'347);
    for (std::uint32_t i = 0; spec.files.size() < 805'347; ++i) {  // 300 cells in each landblock
        // The upper half of the id moves on after 300 files: file 299 is 0x0101012B and file 300
        // is 0x01020000. Contents are 40 to 189 bytes, so each fits one block of 256.
        spec.files.push_back({0x01010000U + (i / 300) * 0x10000U + (i % 300), std::string(40 + i % 150, 'c')});
    }
    return spec;
}

std::string portal_sample()
{
    auto spec = small_archive_spec(1024);
    spec.scatter_seed = 7;
    return write_dat(spec).bytes;
}

std::string cell_sample()
{
    DatArchiveSpec spec{.block_size = 256,
                        .data_set = 2,
                        .subset = 1,
                        .node_capacity = 4,
                        .scatter_seed = 9,
                        .iteration = IterationSpec{982, true}};
    for (std::uint32_t cell : {0xFFFFU, 0xFFFEU, 0x0100U, 0x0101U}) {
        // The first landblock has an empty file at 0xFFFF and one-block files otherwise; the
        // second has files of 700 bytes, three blocks each. With the iteration record, nine
        // entries at capacity 4 make a root and two leaves.
        spec.files.push_back({0xA9B40000U | cell, cell == 0xFFFF ? "" : pattern_bytes(200 + cell % 7, cell)});
        spec.files.push_back({0xA9B50000U | cell, pattern_bytes(700, cell + 1)});
    }
    return write_dat(spec).bytes;
}

}  // namespace fernhollow::tests
