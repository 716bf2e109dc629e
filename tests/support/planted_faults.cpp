// The faults the reader's tests plant in an archive of the tests' writer, each where it shows first.
#include "support/planted_faults.hpp"

#include <fernhollow-tools/dat.hpp>

#include <algorithm>
#include <functional>

namespace fernhollow::tests {
namespace {

using small_archive::compressed_file;
using small_archive::long_file;

// The offset just beyond the last byte: an archive of 0x8000 bytes gives 0x8000. It takes the
// archive because the size is known only once it is written, and it has the shape that `link_of`,
// `node_u32` and `child_link` expect, so they take it by name. The cast keeps 32 bits, enough
// while the archive stays below 4 GiB.
std::uint32_t past_end(const WrittenArchive& archive)
{
    return static_cast<std::uint32_t>(archive.bytes.size());
}

}  // namespace

// The faults below lean on this layout: a root with at least two children, a second node of at
// least two blocks, `long_file` in at least three, and two free blocks to lead a chain into. A
// larger `block_size` packs a record into fewer blocks, so it must stay small enough for those
// chains to exist.
DatArchiveSpec planted_faults_spec(std::uint32_t block_size)
{
    auto spec = small_archive_spec(block_size);
    spec.scatter_seed = 3;
    spec.free_blocks = 3;
    return spec;
}

// The list holds functions and touches no archive itself; each works out its place and value from
// the archive handed to `plant`, so one list serves different block sizes. A plant overwrites
// bytes and nothing restores them, so each fault needs a freshly written archive if it is to show
// alone.
std::vector<PlantedFault> planted_faults()
{
    // These indexes follow the order of DatError's alternatives: adding, removing or moving one
    // there means changing the numbers here.
    constexpr std::size_t binary_read = 1, duplicate = 3, invalid_magic = 5, unsupported = 6, corruption = 8,
                          decompression = 9;
    // `field` counts from the start of the header: 0 is the signature, 4 the block size, 0x20 the
    // root. Values are stored low byte first, so 0x58505121 becomes the bytes 21 51 50 58 that the
    // expected text quotes.
    const auto header = [](std::size_t field, std::uint32_t value) {
        // The copying capture is needed, here and in the helpers below: the function returned runs
        // long after `field` and `value` are gone.
        return [=](WrittenArchive& a) { a.put_u32(WrittenArchive::header_at + field, value); };
    };
    const auto link_of = [](std::uint32_t id, std::size_t block,
                            std::function<std::uint32_t(const WrittenArchive&)> to) {
        // A block opens with the link to the next, so a write at the block's own offset changes
        // the chain and leaves the data alone. `block` counts from 0 along the file: sending the
        // link of block 2 to block 1 makes the chain run 0, 1, 2, 1, which is the loop reported as
        // "twice".
        return [=](WrittenArchive& a) { a.put_u32(a.file(id).blocks.at(block), to(a)); };
    };
    // For values known beforehand. Where the value depends on the archive, as with an offset plus
    // 4, the table calls `put_entry` from a lambda of its own.
    const auto entry = [](std::uint32_t id, EntryField field, std::uint32_t value) {
        return [=](WrittenArchive& a) { a.put_entry(id, field, value); };
    };
    // The first leaf below the root, and the root itself.
    const auto leaf = [](const WrittenArchive& a) -> const WrittenNode& {
        // The result is dereferenced unchecked, which holds because a finished tree has a node
        // without children. With a single node that would be the root itself, and the fault of an
        // empty node below the root would land in the wrong place.
        return *std::ranges::find_if(a.nodes, [](const auto& node) { return node.children.empty(); });
    };
    // `at` is an offset in the node's record, which starts with the child slots, four bytes each:
    // slot 0 at 0, slot 1 at 4. A node of 61 entries has 62 children, so the slots fill 62 * 4 =
    // 248 bytes and the entry count stands at 248.
    const auto node_u32 = [](std::function<const WrittenNode&(const WrittenArchive&)> which, std::size_t at,
                             std::function<std::uint32_t(const WrittenArchive&)> value) {
        return [=](WrittenArchive& a) { a.put_in_record(which(a).blocks, at, value(a)); };
    };
    // The return type has to be spelled out: a plain lambda would return a copy of the node, and
    // the std::function in `node_u32`, which promises a reference, would hand on one to a dead
    // temporary.
    const auto root = [](const WrittenArchive& a) -> const WrittenNode& { return a.nodes.front(); };
    // The link of the first block of the root's first child, which the walk reads beside its siblings.
    const auto child_link = [](std::function<std::uint32_t(const WrittenArchive&)> to) {
        return [=](WrittenArchive& a) { a.put_u32(a.nodes.at(1).blocks.front(), to(a)); };
    };
    // Wraps a constant as a function of the archive, so that it fits where a computed value is
    // expected.
    const auto fixed = [](std::uint32_t value) { return [=](const WrittenArchive&) { return value; }; };
    // A u32 at `at` in a compressed file's stored bytes: its length at 0, its stream from 4.
    const auto compressed_u32 = [](std::size_t at, std::uint32_t value) {
        // The first 4 skips the block's link, so the write starts at 4 + `at` and must end inside
        // the first block. With `at` 6 it covers bytes 2 to 5 of the stream and leaves the length
        // and the stream's first two bytes as they were.
        return [=](WrittenArchive& a) { a.put_u32(a.file(compressed_file).blocks.at(0) + 4 + at, value); };
    };
    // The faults stand in the order of the steps: Open, Walk, Read. Many texts are fragments,
    // since offsets in the full message move with the block size. Some numbers are ids or limits
    // in another form: 67108865 is 0x04000001, the compressed file, and 399 is one byte less than
    // the 400 a header needs. The lengths 3001 and 2999 lie on either side of the true 3000.
    return {
        {"no signature at 0x140", header(0, 0x58505121), FaultStep::Open, invalid_magic,
         R"(InvalidMagic("21 51 50 58"))"},
        {"the older layout",
         [](WrittenArchive& a) {
             // The signature in its usual place has to go for the older layout to be what is
             // found; the 1234 put at 0x138 is the number the error must give back.
             a.put_u32(WrittenArchive::header_at, 0);
             a.put_u32(0x12C, 0x5442);
             a.put_u32(0x138, 1234);
         },
         FaultStep::Open, unsupported, "UnsupportedVersion(1234)"},
        {"the file cut short by a byte", [](WrittenArchive& a) { a.bytes.pop_back(); }, FaultStep::Open, binary_read,
         "the file holds"},
        {"a file shorter than a header", [](WrittenArchive& a) { a.bytes.resize(399); }, FaultStep::Open, binary_read,
         "an archive's header ends at byte 400, the file holds 399"},
        // Too short for a header, and no archive's signature where it would be: not an archive at all.
        {"a short text", [](WrittenArchive& a) { a.bytes.assign(330, 't'); }, FaultStep::Open, invalid_magic,
         R"(InvalidMagic("74 74 74 74"))"},
        {"a file ending inside the signature's place", [](WrittenArchive& a) { a.bytes.resize(0x142); },
         FaultStep::Open, invalid_magic, R"(InvalidMagic("42 54"))"},
        {"a block size of 0", header(4, 0), FaultStep::Open, corruption, "block size of 0"},
        {"a block size not a power of two", header(4, 1000), FaultStep::Open, corruption, "block size of 1000"},
        {"the root inside the header", header(0x20, 0), FaultStep::Open, corruption,
         "root is at 0x0, which is inside the header"},
        {"the root past the end", [](WrittenArchive& a) { a.put_u32(0x160, past_end(a)); }, FaultStep::Open, corruption,
         "past the end"},
        {"the root between blocks", [](WrittenArchive& a) { a.put_u32(0x160, a.nodes.front().offset + 8); },
         FaultStep::Open, corruption, "not a multiple of the block size"},

        {"a node with 62 entries", node_u32(root, 248, fixed(62)), FaultStep::Walk, corruption,
         "holds 62 entries, more than 61"},
        {"a node below the root with none", node_u32(leaf, 248, fixed(0)), FaultStep::Walk, corruption,
         "holds no entries"},
        {"a child that is the root: a loop",
         node_u32(root, 4, [](const WrittenArchive& a) { return a.nodes.front().offset; }), FaultStep::Walk, corruption,
         "leads back to the node at"},
        {"a child that is its own parent's sibling",
         node_u32(root, 0, [](const WrittenArchive& a) { return a.nodes.front().children.at(1); }), FaultStep::Walk,
         corruption, "outside the ids its parent leads to"},
        {"a child slot of 0 in an inner node", node_u32(root, 4, fixed(0)), FaultStep::Walk, corruption,
         "gives child 1 at 0x0, which is inside the header"},
        {"a child slot past the end", node_u32(root, 4, past_end), FaultStep::Walk, corruption,
         "past the end of the archive"},
        {"ids out of order in a node",
         [](WrittenArchive& a) {
             const auto& node = *std::ranges::find_if(a.nodes, [](const auto& n) { return n.ids.size() >= 2; });
             // The entry is looked up by the id it had when written, then given the new one: ids
             // 10 and 20 become 10 and 9.
             a.put_entry(node.ids[1], EntryField::Id, node.ids[0] - 1);
         },
         FaultStep::Walk, corruption, "out of order"},
        {"an id twice in a node",
         [](WrittenArchive& a) {
             const auto& node = *std::ranges::find_if(a.nodes, [](const auto& n) { return n.ids.size() >= 2; });
             // Equal neighbours, 10 and 10, are to be reported as a duplicate and not as ids out
             // of order.
             a.put_entry(node.ids[1], EntryField::Id, node.ids[0]);
         },
         FaultStep::Walk, duplicate, "DuplicateId("},
        {"an id of a child equal to its parent's",
         [](WrittenArchive& a) {
             // `children` holds offsets, not indexes into `nodes`, hence the search by offset.
             const auto& child = *std::ranges::find(a.nodes, a.nodes.front().children.at(0), &WrittenNode::offset);
             // The first child's ids lie below the root's first, so raising its last one to that
             // id keeps the child itself in order: with 10 in the root, 5 and 8 become 5 and 10.
             // Only the comparison with the parent can find it.
             a.put_entry(child.ids.back(), EntryField::Id, a.nodes.front().ids.at(0));
         },
         FaultStep::Walk, duplicate, "DuplicateId("},
        {"an id of a leaf above its parent's",
         [leaf](WrittenArchive& a) { a.put_entry(leaf(a).ids.back(), EntryField::Id, 0xFFFFFFFD); }, FaultStep::Walk,
         corruption, "outside the ids its parent leads to"},
        {"a file starting between blocks",
         [](WrittenArchive& a) { a.put_entry(long_file, EntryField::Offset, a.file(long_file).offset + 4); },
         FaultStep::Walk, corruption, "file 0x02000001 starts at"},
        {"a file starting inside the header", entry(long_file, EntryField::Offset, 0), FaultStep::Walk, corruption,
         "which is inside the header"},
        {"a file starting past the end",
         [](WrittenArchive& a) { a.put_entry(long_file, EntryField::Offset, past_end(a)); }, FaultStep::Walk,
         corruption, "past the end of the archive"},
        {"a file larger than the archive", entry(long_file, EntryField::Size, 0xFFFFFFF0), FaultStep::Walk, corruption,
         "claims 4294967280 bytes, more than all the archive's blocks hold"},
        {"a node's chain ending early", [](WrittenArchive& a) { a.put_u32(a.nodes.front().blocks.front(), 0); },
         FaultStep::Walk, corruption, "bytes unread"},
        {"a child node's chain ending early", [](WrittenArchive& a) { a.put_u32(a.nodes.at(1).blocks.front(), 0); },
         FaultStep::Walk, corruption, "bytes unread"},
        {"a node's chain looping onto itself",
         [](WrittenArchive& a) { a.put_u32(a.nodes.front().blocks.front(), a.nodes.front().blocks.front()); },
         FaultStep::Walk, corruption, "twice"},
        {"a child node's chain looping onto itself",
         [](WrittenArchive& a) { a.put_u32(a.nodes.at(1).blocks.front(), a.nodes.at(1).blocks.front()); },
         FaultStep::Walk, corruption, "twice"},
        {"a node's block marked free", [](WrittenArchive& a) { a.put_u32(a.nodes.back().blocks.back(), 0x80000000); },
         FaultStep::Walk, corruption, "which is marked free"},
        // The children of an inner node are read side by side, by a step of their own: each chain fault again.
        {"a child node's chain leading between blocks",
         child_link([](const WrittenArchive& a) { return a.nodes.at(1).blocks.at(1) + 4; }), FaultStep::Walk,
         corruption, "not a multiple of the block size"},
        {"a child node's chain leading into the header", child_link(fixed(256)), FaultStep::Walk, corruption,
         "the directory node at"},
        {"a child node's chain leading past the end", child_link(past_end), FaultStep::Walk, corruption,
         "past the end of the archive"},
        {"a child node's chain leading far past the end", child_link(fixed(0x7FFFFC00)), FaultStep::Walk, corruption,
         "past the end of the archive"},
        {"a child node's chain leading into a free block",
         child_link([](const WrittenArchive& a) { return a.free_blocks.at(0); }), FaultStep::Walk, corruption,
         "which is marked free"},
        {"a child node's block marked free", child_link(fixed(0x80000000)), FaultStep::Walk, corruption,
         "which is marked free"},
        {"a child node's chain passing its first block again",
         [](WrittenArchive& a) {
             const auto& blocks = a.nodes.at(1).blocks;
             // The last block but one leads to the first instead of the last: blocks A, B, C are
             // read as A, B, A. With fewer than two blocks the subtraction would wrap round.
             a.put_u32(blocks.at(blocks.size() - 2), blocks.front());
         },
         FaultStep::Walk, corruption, "twice"},

        {"a chain ending while bytes remain", link_of(long_file, 1, fixed(0)), FaultStep::Read, corruption,
         "file 0x02000001's chain ends at the block"},
        {"a chain leading into a free block",
         link_of(long_file, 0, [](const WrittenArchive& a) { return a.free_blocks.at(1); }), FaultStep::Read,
         corruption, "which is marked free"},
        {"a file's first block marked free", link_of(long_file, 0, fixed(0x80000000)), FaultStep::Read, corruption,
         "which is marked free"},
        {"a chain leading between blocks",
         link_of(long_file, 1, [](const WrittenArchive& a) { return a.file(long_file).blocks.at(2) + 1; }),
         FaultStep::Read, corruption, "not a multiple of the block size"},
        {"a chain leading into the header", link_of(long_file, 1, fixed(256)), FaultStep::Read, corruption,
         ", which is "},
        {"a chain leading past the end", link_of(long_file, 2, past_end), FaultStep::Read, corruption, "past the end"},
        {"a chain looping onto itself",
         link_of(long_file, 2, [](const WrittenArchive& a) { return a.file(long_file).blocks.at(1); }), FaultStep::Read,
         corruption, "twice"},
        {"a compressed file's length 4 GiB", compressed_u32(0, 0xFFFFFFFF), FaultStep::Read, decompression,
         "DecompressionFailed(67108865)"},
        {"a compressed file's length a byte long", compressed_u32(0, 3001), FaultStep::Read, decompression,
         "DecompressionFailed(67108865)"},
        {"a compressed file's length a byte short", compressed_u32(0, 2999), FaultStep::Read, decompression,
         "DecompressionFailed(67108865)"},
        {"a compressed file's stream damaged", compressed_u32(6, 0xDEADBEEF), FaultStep::Read, decompression,
         "DecompressionFailed(67108865)"},
        // A record shorter than its layout in a whole file is damage, not a truncated file.
        {"a compressed file too short for its length", entry(compressed_file, EntryField::Size, 3), FaultStep::Read,
         corruption, "file 0x04000001 ends at byte 3, inside its length"},
        {"the iteration record cut inside its pair", entry(fernhollow::iteration_record_id, EntryField::Size, 10),
         FaultStep::Read, corruption, "the iteration record ends at byte 10, inside its start of run 1"},
    };
}

}  // namespace fernhollow::tests
