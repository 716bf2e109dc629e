#include "dat/dat_directory.hpp"

#include "tools/dat_layout.hpp"
#include "tools/hex.hpp"
#include "tools/record_reader.hpp"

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

std::unexpected<DatError> node_fault(std::uint32_t offset, const std::string& what)
{
    return std::unexpected(DatError{DatError::Corruption{"the directory node at " + hex(offset) + " " + what}});
}

std::string range_text(IdBounds range)
{
    const auto bound = [](std::int64_t id) { return hex_id(static_cast<std::uint32_t>(id)); };
    if (range.above < 0) return "below " + bound(range.below);
    if (range.below > 0xFFFFFFFF) return "above " + bound(range.above);
    return "between " + bound(range.above) + " and " + bound(range.below);
}

DatEntry entry_at(NodeBytes bytes, std::size_t i)
{
    const std::byte* const at = &bytes[layout::node_entries_at + (i * layout::entry_size)];
    return {load_u32(at), load_u32(at + 4), load_u32(at + 8), load_u32(at + 12), load_u32(at + 16), load_u32(at + 20)};
}

// What is wrong with the place of an entry that failed the check of its id. The same id twice is a
// duplicate, wherever the other one is.
std::unexpected<DatError> misplaced(const DirectoryNode& node, const DatEntry& entry, std::size_t i, IdBounds range)
{
    const auto id = entry.id;
    const std::int64_t previous = i > 0 ? node.entries[i - 1].id : range.above;
    if (id == previous || id == range.below) return std::unexpected(DatError{DatError::DuplicateId{id}});
    if (i > 0 && id < previous) {
        return node_fault(node.offset, "holds file " + hex_id(id) + " after " +
                                           hex_id(static_cast<std::uint32_t>(previous)) + ", out of order");
    }
    return node_fault(node.offset,
                      "holds file " + hex_id(id) + ", outside the ids its parent leads to (" + range_text(range) + ")");
}

// A node's record read from its chain; each of its blocks handed to `on_block`, when given.
std::expected<void, DatError> read_node(const BlockChains& chains, std::uint32_t offset,
                                        std::span<std::byte, layout::node_size> bytes,
                                        DirectoryVisitor* on_block = nullptr)
{
    const RecordName record{RecordName::Kind::Node, offset};
    std::expected<void, ChainFault> read;
    if (on_block == nullptr) {
        read = chains.read(offset, bytes, record);
    } else {
        std::byte* next = bytes.data();
        read = chains.read_blocks(offset, bytes.size(), record,
                                  [&](std::uint32_t block, std::span<const std::byte> piece) {
                                      on_block->node_block(offset, block);
                                      next = std::ranges::copy(piece, next).out;
                                  });
    }
    if (!read) return std::unexpected(read.error().error());
    return {};
}

}  // namespace

std::expected<void, DatError> decode_node(NodeBytes bytes, std::uint32_t offset, IdBounds range, bool root,
                                          DirectoryNode& node)
{
    node.offset = offset;
    node.count = load_u32(&bytes[layout::node_count_at]);
    if (node.count > layout::node_entries) {
        return node_fault(offset, "holds " + std::to_string(node.count) + " entries, more than " +
                                      std::to_string(layout::node_entries));
    }
    if (node.count == 0 && !root) return node_fault(offset, "holds no entries");
    const auto first = load_u32(bytes.data());
    node.leaf = first == 0 || first == layout::unused_slot;
    if (!node.leaf) {
        for (std::size_t i = 0; i <= node.count; ++i) node.children[i] = load_u32(&bytes[i * 4]);  // no slot beyond
    }
    std::int64_t previous = range.above;
    for (std::size_t i = 0; i < node.count; ++i) {
        const auto entry = entry_at(bytes, i);
        if (entry.id <= previous || entry.id >= range.below) return misplaced(node, entry, i, range);
        node.entries[i] = entry;
        previous = entry.id;
    }
    return {};
}

std::expected<void, DatError> check_child(const BlockChains& chains, const DirectoryNode& node, std::size_t index)
{
    const auto child = node.children.at(index);
    if (chains.starts_block(child)) return {};
    return node_fault(node.offset, "gives child " + std::to_string(index) + " at " + hex(child) + ", which is " +
                                       std::string{chains.block_fault(child)});
}

std::expected<void, DatError> check_entry(const BlockChains& chains, const DatEntry& entry)
{
    const RecordName file{RecordName::Kind::File, entry.id};
    if (entry.size == 0) return {};
    if (auto start = chains.check_start(entry.offset, file); !start) return std::unexpected(start.error().error());
    if (auto size = chains.check_size(entry.size, file); !size) return std::unexpected(size.error().error());
    return {};
}

IdBounds child_range(const DirectoryNode& node, IdBounds range, std::size_t index)
{
    return {index > 0 ? node.entries.at(index - 1).id : range.above,
            index < node.count ? node.entries.at(index).id : range.below};
}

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

std::expected<DatEntry, DatError> find_entry(const BlockChains& chains, std::uint32_t root, std::uint32_t id)
{
    DirectoryNode node;                                           // NOLINT: each decode fills what the lookup reads
    std::array<std::byte, layout::node_size> bytes;               // NOLINT: each read fills it before it is decoded
    std::array<std::uint32_t, layout::deepest_directory> path{};  // the nodes gone through
    IdBounds range;
    std::uint32_t offset = root;
    for (std::size_t depth = 0;; ++depth) {
        path.at(depth) = offset;
        if (auto read = read_node(chains, offset, bytes); !read) return std::unexpected(std::move(read.error()));
        if (auto decoded = decode_node(bytes, offset, range, depth == 0, node); !decoded) {
            return std::unexpected(std::move(decoded.error()));
        }
        const auto entries = std::span{node.entries}.first(node.count);
        const auto at = std::ranges::lower_bound(entries, id, {}, &DatEntry::id);
        if (at != entries.end() && at->id == id) {
            if (auto fits = check_entry(chains, *at); !fits) return std::unexpected(std::move(fits.error()));
            return *at;
        }
        if (node.leaf) return std::unexpected(DatError::NotFound{id});
        // The checks of a child in the walk's order: its slot, a loop, the depth.
        const auto child = static_cast<std::size_t>(at - entries.begin());
        if (auto slot = check_child(chains, node, child); !slot) return std::unexpected(std::move(slot.error()));
        const auto next = node.children.at(child);
        if (const auto gone = std::span{path}.first(depth + 1); std::ranges::find(gone, next) != gone.end()) {
            return std::unexpected(directory_loop(offset, next));
        }
        if (depth + 1 == layout::deepest_directory) return std::unexpected(directory_too_deep(next));
        range = child_range(node, range, child);
        offset = next;
    }
}

// A node being walked: its record decoded, the ids it may hold, the next of its children to go down into,
// and its children's records, read side by side as soon as it was, with what broke the chain of each that
// could not be read.
struct DirectoryFrame {
    DirectoryNode node;
    IdBounds range;
    std::size_t next_child;
    std::array<std::byte, dat_layout::node_children * dat_layout::node_size> children;
    std::array<std::optional<DatError>, dat_layout::node_children> faults;

    NodeBytes child(std::size_t index) const
    {
        return NodeBytes{children.data() + (index * dat_layout::node_size), dat_layout::node_size};
    }
};

struct DirectoryWalk::State {
    State(const BlockChains& chains_, DirectoryVisitor& visitor_, WalkOptions options_)
        : chains(chains_), visitor(visitor_), options(options_)
    {
    }

    const BlockChains& chains;
    DirectoryVisitor& visitor;
    WalkOptions options;
    Subtree top{};
    // The nodes from the walk's top down to the one being walked, each level made when the walk first gets
    // there.
    std::array<std::unique_ptr<DirectoryFrame>, layout::deepest_directory> path;
    std::size_t depth = 0;

    // How deep the next level down lies in the directory.
    std::size_t next_depth() const { return top.depth + depth; }
    bool hands_over() const { return options.hand_over_at && next_depth() == *options.hand_over_at; }

    // Whether `offset` is a node above the next level down: the walk's own, or those above its top.
    bool above(std::uint32_t offset) const
    {
        const auto own = std::span{path}.first(depth);
        const auto over = std::span{top.above}.first(top.depth);
        return std::ranges::find(own, offset, [](const auto& f) { return f->node.offset; }) != own.end() ||
               std::ranges::find(over, offset) != over.end();
    }

    // A fault the walk came to: its end, or told to the visitor and passed over.
    std::expected<void, DatError> fault(DatError error, std::uint32_t offset,
                                        std::optional<std::uint32_t> file_id = std::nullopt)
    {
        if (options.faults == WalkOptions::Faults::Stop) return std::unexpected(std::move(error));
        if (const auto* twice = std::get_if<DatError::DuplicateId>(&error.value)) file_id = twice->file_id;
        DatDirectoryFault fault{std::move(error), offset, file_id};
        if (!visitor.fault(fault)) return std::unexpected(std::move(fault.error));
        return {};
    }

    std::expected<void, DatError> visit(const DatEntry& entry)
    {
        if (entry_fits(chains, entry)) {
            visitor.entry(entry);
            return {};
        }
        return fault(check_entry(chains, entry).error(), entry.offset, entry.id);
    }

    // A leaf's entries: a run of those that fit handed over at once, each that does not told as a fault.
    std::expected<void, DatError> visit_all(std::span<const DatEntry> entries)
    {
        while (!entries.empty()) {
            const auto unfit =
                std::ranges::find_if_not(entries, [&](const DatEntry& e) { return entry_fits(chains, e); });
            const auto fitting = static_cast<std::size_t>(unfit - entries.begin());
            if (fitting > 0) visitor.entries(entries.first(fitting));
            if (fitting == entries.size()) break;
            if (auto visited = visit(entries[fitting]); !visited) return visited;
            entries = entries.subspan(fitting + 1);
        }
        return {};
    }

    std::expected<void, DatError> start(const Subtree& from)
    {
        top = from;
        depth = 0;
        std::array<std::byte, layout::node_size> bytes;  // NOLINT: the read fills it before it is decoded
        if (auto read = read_node(chains, from.offset, bytes, options.node_blocks ? &visitor : nullptr); !read) {
            return fault(std::move(read.error()), from.offset);
        }
        return enter(from.offset, from.range, bytes);
    }

    // A node's record decoded as the next level down, and its children's records read.
    std::expected<void, DatError> enter(std::uint32_t offset, IdBounds range, NodeBytes bytes)
    {
        auto& level = path.at(depth);
        if (!level) {
            try {
                level = std::make_unique_for_overwrite<DirectoryFrame>();
            } catch (const std::bad_alloc&) {
                return std::unexpected(DatError::Io{std::make_error_code(std::errc::not_enough_memory)});
            }
        }
        auto& frame = *level;
        if (auto decoded = decode_node(bytes, offset, range, next_depth() == 0, frame.node); !decoded) {
            return fault(std::move(decoded.error()), offset);
        }
        frame.range = range;
        frame.next_child = 0;
        ++depth;
        if (!frame.node.leaf) read_children(frame);
        return {};
    }

    // The children's records side by side, but for those the walk will not go down into, which step()
    // names: a slot where no block begins, a node above (a loop), every child of a node at the deepest
    // level; and those handed over.
    void read_children(DirectoryFrame& frame)
    {
        if (next_depth() == layout::deepest_directory || hands_over()) return;
        const auto children = std::span{frame.node.children}.first(frame.node.count + 1);
        std::array<std::uint32_t, layout::node_children> firsts;  // NOLINT: the first children.size() are set
        for (std::size_t i = 0; i < children.size(); ++i) {
            firsts.at(i) = chains.starts_block(children[i]) && !above(children[i]) ? children[i] : 0;
        }
        BlockChains::NodeBlock on_block;
        if (options.node_blocks) {
            on_block = [&](std::size_t child, std::uint32_t block) { visitor.node_block(children[child], block); };
        }
        chains.read_nodes_side_by_side(std::span{firsts}.first(children.size()),
                                       std::span{frame.children}.first(children.size() * layout::node_size),
                                       frame.faults, on_block);
    }

    std::expected<void, DatError> step()
    {
        auto& frame = *path.at(depth - 1);
        const auto& node = frame.node;
        const auto child = frame.next_child++;
        if (node.leaf || child > node.count) {
            if (auto visited = visit_all(std::span{node.entries}.first(node.leaf ? node.count : 0)); !visited) {
                return visited;
            }
            --depth;
            return {};
        }
        if (child > 0) {
            if (auto visited = visit(node.entries[child - 1]); !visited) return visited;
        }
        if (auto slot = check_child(chains, node, child); !slot) return fault(std::move(slot.error()), node.offset);
        const auto offset = node.children[child];
        if (above(offset)) return fault(directory_loop(node.offset, offset), node.offset);
        if (next_depth() == layout::deepest_directory) return fault(directory_too_deep(offset), offset);
        const auto range = child_range(node, frame.range, child);
        if (hands_over()) {
            Subtree subtree{offset, range, top.above, top.depth + depth};
            for (std::size_t i = top.depth; i < subtree.depth; ++i)
                subtree.above.at(i) = path.at(i - top.depth)->node.offset;
            visitor.subtree(subtree);
            return {};
        }
        if (auto& broken = frame.faults.at(child)) return fault(std::move(*broken), offset);
        return enter(offset, range, frame.child(child));
    }
};

DirectoryWalk::DirectoryWalk(const BlockChains& chains, DirectoryVisitor& visitor, WalkOptions options)
    : state_(std::make_unique<State>(chains, visitor, options))
{
}
DirectoryWalk::DirectoryWalk(DirectoryWalk&&) noexcept = default;
DirectoryWalk::~DirectoryWalk() = default;

std::expected<void, DatError> DirectoryWalk::run(const Subtree& top)
{
    if (auto started = start(top); !started) return started;
    while (!done()) {
        if (auto stepped = step(); !stepped) return stepped;
    }
    return {};
}

std::expected<void, DatError> DirectoryWalk::start(const Subtree& top)
{
    return state_->start(top);
}

bool DirectoryWalk::done() const
{
    return state_->depth == 0;
}

std::expected<void, DatError> DirectoryWalk::step()
{
    return state_->step();
}

// The walk's steps taken as entries are asked for; those a step gave beyond the one asked for (a leaf's)
// wait in `ready`.
struct DirectoryCursor::State final : DirectoryVisitor {
    State(const BlockChains& chains, std::uint32_t root_offset) : walk(chains, *this), root(root_offset) {}

    void entry(const DatEntry& entry) override { ready.at(count++) = entry; }
    void entries(std::span<const DatEntry> given) override
    {
        std::ranges::copy(given, ready.begin() + static_cast<std::ptrdiff_t>(count));
        count += given.size();
    }

    std::array<DatEntry, layout::node_entries> ready{};
    std::size_t count = 0, next = 0;
    DirectoryWalk walk;
    std::uint32_t root;
    bool started = false;
};

DirectoryCursor::DirectoryCursor(const BlockChains& chains, std::uint32_t root)
    : state_(std::make_unique<State>(chains, root))
{
}
DirectoryCursor::DirectoryCursor(DirectoryCursor&&) noexcept = default;
DirectoryCursor::~DirectoryCursor() = default;

std::expected<std::optional<DatEntry>, DatError> DirectoryCursor::next()
{
    auto& state = *state_;
    if (!state.started) {
        state.started = true;
        if (auto entered = state.walk.start(Subtree::root(state.root)); !entered) {
            return std::unexpected(entered.error());
        }
    }
    while (state.next == state.count) {
        if (state.walk.done()) return std::nullopt;
        state.count = state.next = 0;
        if (auto stepped = state.walk.step(); !stepped) return std::unexpected(stepped.error());
    }
    return state.ready.at(state.next++);
}

}  // namespace fernhollow
