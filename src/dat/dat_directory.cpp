#include "dat_directory.hpp"

#include "dat_layout.hpp"
#include "hex.hpp"
#include "record_reader.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <system_error>

namespace fernhollow {
namespace {

namespace layout = dat_layout;

// decode_node(), step by step. Every check is a comparison first; only a node that fails one has its error
// worked out.
class NodeReader {
public:
    NodeReader(const BlockChains& chains, DirectoryNode& node, EntryChecks checks = EntryChecks::PlaceAndFile)
        : chains_(chains), node_(node), checks_(checks)
    {
    }

    std::expected<void, DatError> decode(NodeBytes bytes, std::uint32_t offset, IdBounds range, bool root)
    {
        node_.offset = offset;
        node_.count = load_u32(&bytes[layout::node_count_at]);
        if (node_.count > layout::node_entries) {
            return fault("holds " + std::to_string(node_.count) + " entries, more than " +
                         std::to_string(layout::node_entries));
        }
        if (node_.count == 0 && !root) return fault("holds no entries");
        if (auto children = decode_children(bytes); !children) return children;
        return decode_entries(bytes, range);
    }

private:
    std::unexpected<DatError> fault(const std::string& what) const
    {
        return std::unexpected(
            DatError{DatError::Corruption{"the directory node at " + hex(node_.offset) + " " + what}});
    }

    std::expected<void, DatError> decode_children(NodeBytes bytes)
    {
        const auto first = load_u32(bytes.data());
        node_.leaf = first == 0 || first == layout::unused_slot;
        if (node_.leaf) return {};
        for (std::size_t i = 0; i <= node_.count; ++i) {  // no slot beyond count + 1 holds anything
            const auto child = load_u32(&bytes[i * 4]);
            if (!chains_.starts_block(child)) {
                return fault("gives child " + std::to_string(i) + " at " + hex(child) + ", which is " +
                             std::string{chains_.block_fault(child)});
            }
            node_.children[i] = child;
        }
        return {};
    }

    std::expected<void, DatError> decode_entries(NodeBytes bytes, IdBounds range)
    {
        std::int64_t previous = range.above;
        for (std::size_t i = 0; i < node_.count; ++i) {
            const std::byte* const at = &bytes[layout::node_entries_at + (i * layout::entry_size)];
            const DatEntry entry{load_u32(at),      load_u32(at + 4),  load_u32(at + 8),
                                 load_u32(at + 12), load_u32(at + 16), load_u32(at + 20)};
            const bool placed = entry.id > previous && entry.id < range.below;
            const bool sound = checks_ == EntryChecks::PlaceOnly || entry.size == 0 ||
                               (chains_.starts_block(entry.offset) && chains_.could_hold(entry.size));
            if (!placed || !sound) return explain(entry, i, range);
            node_.entries[i] = entry;
            previous = entry.id;
        }
        return {};
    }

    // What is wrong with an entry that failed a check: its place among the ids, or where its file lies.
    // The same id twice is a duplicate, wherever the other one is.
    std::unexpected<DatError> explain(const DatEntry& entry, std::size_t i, IdBounds range) const
    {
        const auto id = entry.id;
        const std::int64_t previous = i > 0 ? node_.entries[i - 1].id : range.above;
        if (id == previous || id == range.below) return std::unexpected(DatError{DatError::DuplicateId{id}});
        if (i > 0 && id < previous) {
            return fault("holds file " + hex_id(id) + " after " + hex_id(static_cast<std::uint32_t>(previous)) +
                         ", out of order");
        }
        if (id <= range.above || id >= range.below) {
            return fault("holds file " + hex_id(id) + ", outside the ids its parent leads to (" + range_text(range) +
                         ")");
        }
        const RecordName file{RecordName::Kind::File, id};
        auto start = chains_.check_start(entry.offset, file);
        return std::unexpected(start ? chains_.check_size(entry.size, file).error() : start.error());
    }

    static std::string range_text(IdBounds range)
    {
        const auto bound = [](std::int64_t id) { return hex_id(static_cast<std::uint32_t>(id)); };
        if (range.above < 0) return "below " + bound(range.below);
        if (range.below > 0xFFFFFFFF) return "above " + bound(range.above);
        return "between " + bound(range.above) + " and " + bound(range.below);
    }

    const BlockChains& chains_;
    DirectoryNode& node_;
    EntryChecks checks_;
};

}  // namespace

std::expected<void, DatError> decode_node(const BlockChains& chains, NodeBytes bytes, std::uint32_t offset,
                                          IdBounds range, bool root, EntryChecks checks, DirectoryNode& node)
{
    return NodeReader{chains, node, checks}.decode(bytes, offset, range, root);
}

void DirectoryFrame::read_children(const BlockChains& chains, std::span<const std::uint32_t> firsts,
                                   const BlockChains::NodeBlock& on_block)
{
    chains.read_nodes_side_by_side(firsts, std::span{children}.first(firsts.size() * layout::node_size), faults,
                                   on_block);
}

// Named rather than anonymous: the cursor below holds a walk.
DatError directory_loop(std::uint32_t from, std::uint32_t to)
{
    return DatError::Corruption{"the directory node at " + hex(from) + " leads back to the node at " + hex(to) +
                                ", a loop"};
}

DatError directory_too_deep(std::uint32_t offset)
{
    return DatError::Corruption{"the directory goes more than " + std::to_string(layout::deepest_directory) +
                                " levels deep at the node at " + hex(offset)};
}

namespace directory_walk {

// The node at `offset`, read from its chain, decoded and checked.
std::expected<void, DatError> load_node(const BlockChains& chains, std::uint32_t offset, IdBounds range, bool root,
                                        DirectoryNode& node)
{
    std::array<std::byte, layout::node_size> bytes;  // NOLINT: the read fills it before it is decoded
    if (auto read = chains.read(offset, bytes, {RecordName::Kind::Node, offset}); !read) return read;
    return NodeReader{chains, node}.decode(bytes, offset, range, root);
}

// An in-order walk: a node's first child, its first entry, its second child, and so on; a leaf's entries.
class Walk {
public:
    Walk(const BlockChains& chains, const std::function<void(const DatEntry&)>& visit) : chains_(chains), visit_(visit)
    {
    }

    std::expected<void, DatError> from(std::uint32_t root)
    {
        if (auto entered = start(root); !entered) return entered;
        while (!done()) {
            if (auto stepped = step(); !stepped) return stepped;
        }
        return {};
    }

    // The walk a step at a time: a step visits one entry of an inner node, or every entry of a leaf.
    std::expected<void, DatError> start(std::uint32_t root) { return enter(root, {}, std::nullopt); }
    bool done() const { return depth_ == 0; }

    // Takes a node in as the next level down, decoded from its record (already read beside its siblings),
    // or, for the root, read from its chain; then reads its children's records, if it has any.
    std::expected<void, DatError> enter(std::uint32_t offset, IdBounds range, std::optional<NodeBytes> bytes)
    {
        auto& level = path_.at(depth_++);
        if (!level) {
            try {
                level = std::make_unique_for_overwrite<DirectoryFrame>();
            } catch (const std::bad_alloc&) {
                return std::unexpected(DatError::Io{std::make_error_code(std::errc::not_enough_memory)});
            }
        }
        auto& frame = *level;
        frame.next_child = 0;
        frame.range = range;
        auto decoded = bytes ? NodeReader{chains_, frame.node}.decode(*bytes, offset, range, false)
                             : load_node(chains_, offset, range, true, frame.node);
        if (!decoded || frame.node.leaf) return decoded;
        frame.read_children(chains_, std::span{frame.node.children}.first(frame.node.count + 1));
        return {};
    }

    // A leaf's entries, or an inner node's next child with the entry before it.
    std::expected<void, DatError> step()
    {
        auto& frame = *path_.at(depth_ - 1);
        const auto& node = frame.node;
        const auto child = frame.next_child++;
        if (node.leaf || child > node.count) {
            for (const auto& entry : std::span{node.entries}.first(node.leaf ? node.count : 0)) visit_(entry);
            --depth_;
            return {};
        }
        if (child > 0) visit_(node.entries[child - 1]);
        const auto offset = node.children[child];
        if (auto reachable = check_child(frame, child, offset); !reachable) return reachable;
        const IdBounds range{child > 0 ? node.entries[child - 1].id : frame.range.above,
                             child < node.count ? node.entries[child].id : frame.range.below};
        return enter(offset, range, frame.child(child));
    }

private:
    // No deeper than the deepest tree allowed, never back to a node above, and its record read whole.
    std::expected<void, DatError> check_child(const DirectoryFrame& frame, std::size_t child,
                                              std::uint32_t offset) const
    {
        if (depth_ == layout::deepest_directory) return std::unexpected(directory_too_deep(offset));
        const auto above = std::span{path_}.first(depth_);
        if (std::ranges::find(above, offset, [](const auto& level) { return level->node.offset; }) != above.end()) {
            return std::unexpected(directory_loop(frame.node.offset, offset));
        }
        if (const auto& fault = frame.faults.at(child)) return std::unexpected(*fault);
        return {};
    }

    const BlockChains& chains_;
    const std::function<void(const DatEntry&)>& visit_;
    // The nodes from the root down to the one being walked, each level made when the walk first gets there.
    std::array<std::unique_ptr<DirectoryFrame>, layout::deepest_directory> path_;
    std::size_t depth_ = 0;
};

}  // namespace directory_walk

using directory_walk::load_node;
using directory_walk::Walk;

std::expected<DatEntry, DatError> find_entry(const BlockChains& chains, std::uint32_t root, std::uint32_t id)
{
    DirectoryNode node;  // NOLINT: each load fills what the lookup reads
    IdBounds range;
    std::array<std::uint32_t, layout::deepest_directory> path{};  // the nodes gone through
    std::uint32_t offset = root;
    for (std::size_t depth = 0; depth < layout::deepest_directory; ++depth) {
        if (const auto visited = std::span{path}.first(depth); std::ranges::find(visited, offset) != visited.end()) {
            return std::unexpected(directory_loop(path.at(depth - 1), offset));
        }
        path.at(depth) = offset;
        if (auto loaded = load_node(chains, offset, range, depth == 0, node); !loaded) {
            return std::unexpected(loaded.error());
        }
        const auto entries = std::span{node.entries}.first(node.count);
        const auto at = std::ranges::lower_bound(entries, id, {}, &DatEntry::id);
        if (at != entries.end() && at->id == id) return *at;
        if (node.leaf) return std::unexpected(DatError::NotFound{id});
        const auto child = static_cast<std::size_t>(at - entries.begin());
        if (child > 0) range.above = entries[child - 1].id;
        if (at != entries.end()) range.below = at->id;
        offset = node.children.at(child);
    }
    return std::unexpected(directory_too_deep(offset));
}

std::expected<void, DatError> walk_directory(const BlockChains& chains, std::uint32_t root,
                                             const std::function<void(const DatEntry&)>& visit)
{
    return Walk{chains, visit}.from(root);
}

// The walk's steps taken as entries are asked for; those a step gave beyond the one asked for (a leaf's)
// wait in `ready`.
struct DirectoryCursor::State {
    State(const BlockChains& chains, std::uint32_t root_offset)
        : visit([this](const DatEntry& entry) { ready.at(count++) = entry; }), walk(chains, visit), root(root_offset)
    {
    }

    std::array<DatEntry, layout::node_entries> ready{};
    std::size_t count = 0, next = 0;
    std::function<void(const DatEntry&)> visit;
    Walk walk;
    std::uint32_t root;
    bool started = false;
};

DirectoryCursor::DirectoryCursor(const BlockChains& chains, std::uint32_t root)
    : state_(std::make_unique<State>(chains, root))
{
}
DirectoryCursor::DirectoryCursor(DirectoryCursor&&) noexcept = default;
DirectoryCursor& DirectoryCursor::operator=(DirectoryCursor&&) noexcept = default;
DirectoryCursor::~DirectoryCursor() = default;

std::expected<std::optional<DatEntry>, DatError> DirectoryCursor::next()
{
    auto& state = *state_;
    if (!state.started) {
        state.started = true;
        if (auto entered = state.walk.start(state.root); !entered) return std::unexpected(entered.error());
    }
    while (state.next == state.count) {
        if (state.walk.done()) return std::nullopt;
        state.count = state.next = 0;
        if (auto stepped = state.walk.step(); !stepped) return std::unexpected(stepped.error());
    }
    return state.ready.at(state.next++);
}

}  // namespace fernhollow
