/*
 * Finds one entry, or visits them all, in a B-tree whose nodes are read from block chains.
 * NodeReader loads a node and checks it against the range of ids its parent allows, so both ways
 * through the tree work on nodes already checked. find_entry goes down a single path with one
 * reused node, while walk_directory keeps a stack of frames to come back to. Both narrow the range
 * at each step down, and stop at a node already on the path or at the depth limit.
 */
#include "dat_directory.hpp"

#include "dat_layout.hpp"
#include "hex.hpp"
#include "record_reader.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

namespace fernhollow {
namespace {

namespace layout = dat_layout;

// The ids a node may hold: strictly between the parent's entries on either side of it.
struct Range {
    // The defaults lie just outside what 32 bits hold, -1 and 2^32, so the root may hold any id, 0
    // and 0xFFFFFFFF included. That is why the bounds are signed and 64 bits wide.
    std::int64_t above = -1;
    std::int64_t below = std::int64_t{1} << 32U;
};

// Slots past the count may keep values of a node loaded here before, and a leaf's children are not
// written at all; go by count and leaf, not by the slots.
struct Node {
    std::uint32_t offset = 0;
    std::uint32_t count = 0;
    bool leaf = true;
    std::array<std::uint32_t, layout::node_children> children{};  // the first count + 1 of an inner node
    std::array<DatEntry, layout::node_entries> entries{};         // the first count
};

// Fills the node it was given in place. After a failed load that node may be half new and half
// old, so callers give up on it.
class NodeReader {
public:
    NodeReader(const BlockChains& chains, Node& node) : chains_(chains), node_(node) {}

    // The node at `offset`, checked: at most 61 entries, and at least one below the root; an inner node's
    // children where blocks begin; ids ascending within `range`; each file's first block and size possible.
    std::expected<void, DatError> load(std::uint32_t offset, Range range, bool root)
    {
        // Set before anything can fail, since fault names the node by it.
        node_.offset = offset;
        if (auto read = chains_.read(offset, bytes_, {RecordName::Kind::Node, offset}); !read) return read;
        node_.count = load_u32(&bytes_[layout::node_count_at]);
        // Comes before any use of the count: it bounds the loops below, which index the raw bytes
        // by it.
        if (node_.count > layout::node_entries) {
            return fault("holds " + std::to_string(node_.count) + " entries, more than " +
                         std::to_string(layout::node_entries));
        }
        if (node_.count == 0 && !root) return fault("holds no entries");
        if (auto children = load_children(); !children) return children;
        return load_entries(range);
    }

private:
    std::unexpected<DatError> fault(const std::string& what) const
    {
        return std::unexpected(
            DatError{DatError::Corruption{"the directory node at " + hex(node_.offset) + " " + what}});
    }

    std::expected<void, DatError> load_children()
    {
        const auto first = load_u32(bytes_.data());
        // The first child slot alone tells a leaf from an inner node.
        node_.leaf = first == 0 || first == layout::unused_slot;
        if (node_.leaf) return {};
        for (std::size_t i = 0; i <= node_.count; ++i) {  // no slot beyond count + 1 holds anything
            const auto child = load_u32(&bytes_[i * 4]);
            if (const auto why = chains_.block_fault(child); !why.empty()) {
                return fault("gives child " + std::to_string(i) + " at " + hex(child) + ", which is " +
                             std::string{why});
            }
            node_.children.at(i) = child;
        }
        return {};
    }

    std::expected<void, DatError> load_entries(Range range)
    {
        for (std::size_t i = 0; i < node_.count; ++i) {
            const std::byte* const at = &bytes_[layout::node_entries_at + i * layout::entry_size];
            const DatEntry entry{load_u32(at),      load_u32(at + 4),  load_u32(at + 8),
                                 load_u32(at + 12), load_u32(at + 16), load_u32(at + 20)};
            if (auto placed = check_order(entry.id, i, range); !placed) return placed;
            if (auto sound = check_entry(entry); !sound) return sound;
            // Stored before the next round, because check_order reads the entry before from here.
            node_.entries.at(i) = entry;
        }
        return {};
    }

    // An id above the entry before it and within the range the parent gives; the same id twice is a
    // duplicate, wherever the other one is.
    std::expected<void, DatError> check_order(std::uint32_t id, std::size_t i, Range range) const
    {
        // For a range of 100 to 200: a first id of 100 or 200 is a duplicate of the parent's
        // entry, 99 or 201 is outside the range, and 140 after 150 is out of order. With no lower
        // bound the first id is compared with -1, which no id equals.
        const std::int64_t previous = i > 0 ? node_.entries.at(i - 1).id : range.above;
        if (id == previous || id == range.below) return std::unexpected(DatError::DuplicateId{id});
        if (i > 0 && id < previous) {
            return fault("holds file " + hex_id(id) + " after " + hex_id(static_cast<std::uint32_t>(previous)) +
                         ", out of order");
        }
        if (id <= range.above || id >= range.below) {
            return fault("holds file " + hex_id(id) + ", outside the ids its parent leads to (" + range_text(range) +
                         ")");
        }
        return {};
    }

    static std::string range_text(Range range)
    {
        // The cast is exact for a bound that is an id. A range open at both ends admits all ids,
        // so no message is made for it.
        const auto bound = [](std::int64_t id) { return hex_id(static_cast<std::uint32_t>(id)); };
        if (range.above < 0) return "below " + bound(range.below);
        if (range.below > 0xFFFFFFFF) return "above " + bound(range.above);
        return "between " + bound(range.above) + " and " + bound(range.below);
    }

    // Where the file's bytes are said to be, before anyone follows it. An empty file takes no block.
    std::expected<void, DatError> check_entry(const DatEntry& entry) const
    {
        if (entry.size == 0) return {};
        const auto file = "file " + hex_id(entry.id);
        if (const auto why = chains_.block_fault(entry.offset); !why.empty()) {
            return std::unexpected(
                DatError::Corruption{file + " starts at " + hex(entry.offset) + ", which is " + std::string{why}});
        }
        return chains_.check_size(entry.size, {RecordName::Kind::File, entry.id});
    }

    const BlockChains& chains_;
    Node& node_;
    std::array<std::byte, layout::node_size> bytes_{};
};

DatError loop(std::uint32_t from, std::uint32_t to)
{
    return DatError::Corruption{"the directory node at " + hex(from) + " leads back to the node at " + hex(to) +
                                ", a loop"};
}

DatError too_deep(std::uint32_t offset)
{
    return DatError::Corruption{"the directory goes more than " + std::to_string(layout::deepest_directory) +
                                " levels deep at the node at " + hex(offset)};
}

// A node being walked: the next of its children to go down into.
struct Frame {
    Node node;
    Range range;
    // Runs from 0 to the node's count, and one past that when the node is done.
    std::size_t next_child = 0;
};

}  // namespace

std::expected<DatEntry, DatError> find_entry(const BlockChains& chains, std::uint32_t root, std::uint32_t id)
{
    Node node;
    NodeReader reader{chains, node};
    Range range;
    std::array<std::uint32_t, layout::deepest_directory> path{};  // the nodes gone through
    std::uint32_t offset = root;
    for (std::size_t depth = 0; depth < layout::deepest_directory; ++depth) {
        // At depth 0 nothing is visited yet, so the depth - 1 below is not reached there.
        if (const auto visited = std::span{path}.first(depth); std::ranges::find(visited, offset) != visited.end()) {
            return std::unexpected(loop(path.at(depth - 1), offset));
        }
        path.at(depth) = offset;
        if (auto loaded = reader.load(offset, range, depth == 0); !loaded) return std::unexpected(loaded.error());
        const auto entries = std::span{node.entries}.first(node.count);
        const auto at = std::ranges::lower_bound(entries, id, {}, &DatEntry::id);
        if (at != entries.end() && at->id == id) return *at;
        if (node.leaf) return std::unexpected(DatError::NotFound{id});
        // Among entries 10, 20 and 30, id 25 stops at 30: child 2, with the range narrowed to
        // between 20 and 30. Id 35 stops at the end: child 3, above 30, its upper bound still the
        // one from higher up.
        const auto child = static_cast<std::size_t>(at - entries.begin());
        if (child > 0) range.above = entries[child - 1].id;
        if (at != entries.end()) range.below = at->id;
        // Taken out of the node before the next load overwrites it.
        offset = node.children.at(child);
    }
    return std::unexpected(too_deep(offset));
}

// A node is checked whole before its entries are visited, but faults further on are found later:
// visit may have been called many times when an error comes back.
std::expected<void, DatError> walk_directory(const BlockChains& chains, std::uint32_t root,
                                             const std::function<void(const DatEntry&)>& visit)
{
    std::vector<Frame> path;  // root first; never longer than the deepest tree allowed, so never moved
    path.reserve(layout::deepest_directory);
    const auto enter = [&](std::uint32_t offset, Range range) -> std::expected<void, DatError> {
        if (path.size() == layout::deepest_directory) return std::unexpected(too_deep(offset));
        // Looks at the nodes on the way down, not at all those seen. A node shared by two branches
        // is caught by load instead: it holds at least one id, which cannot lie in both branches'
        // ranges.
        if (std::ranges::find(path, offset, [](const Frame& frame) { return frame.node.offset; }) != path.end()) {
            return std::unexpected(loop(path.back().node.offset, offset));
        }
        // Added before it is loaded, so that the node is filled where it stays and a path of one
        // frame means the root.
        auto& frame = path.emplace_back();
        frame.range = range;
        return NodeReader{chains, frame.node}.load(offset, range, path.size() == 1);
    };
    if (auto entered = enter(root, {}); !entered) return entered;
    while (!path.empty()) {
        auto& frame = path.back();
        const auto& node = frame.node;
        if (node.leaf) {
            for (std::size_t i = 0; i < node.count; ++i) visit(node.entries.at(i));
            path.pop_back();
            continue;
        }
        // A node of two entries takes four rounds: child 0; entry 0, then child 1; entry 1, then
        // child 2; and a last round that drops the frame.
        const auto child = frame.next_child++;
        if (child > node.count) {
            path.pop_back();
            continue;
        }
        if (child > 0) visit(node.entries.at(child - 1));
        // The outermost children have an entry on one side only, and take the other bound from the
        // range this node was itself given.
        const Range range{child > 0 ? node.entries.at(child - 1).id : frame.range.above,
                          child < node.count ? node.entries.at(child).id : frame.range.below};
        if (auto entered = enter(node.children.at(child), range); !entered) return entered;
    }
    return {};
}

}  // namespace fernhollow
