// The archive's directory: a B-tree of nodes, each checked as it is read, so that a lookup or a walk ends
// on any tree, however damaged. One walk serves every reader of the whole directory (the reader's own
// walk, the comparison's cursor, verification); what it does at a fault is its parameter.
#pragma once

#include "dat/layer.hpp"

#include "dat/block_chain.hpp"

#include <fernhollow-tools/dat.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>

namespace fernhollow {

// The ids a node may hold: strictly between the parent's entries on either side of it.
struct IdBounds {
    std::int64_t above = -1;
    std::int64_t below = std::int64_t{1} << 32U;
};

// Filled by decode_node; what it has not filled is never read, so nothing is set beforehand.
struct DirectoryNode {
    std::uint32_t offset;
    std::uint32_t count;
    bool leaf;
    std::array<std::uint32_t, dat_layout::node_children> children;  // the first count + 1 of an inner node
    std::array<DatEntry, dat_layout::node_entries> entries;         // the first count
};

using NodeBytes = std::span<const std::byte, dat_layout::node_size>;

// A node's record decoded and checked for its own shape: at most 61 entries, and at least one below the
// root (`root`); ids ascending within `range`. Where its children and its entries' files lie is checked
// as each is come to (check_child, check_entry), so that one bad slot hides nothing else of the node.
std::expected<void, DatError> decode_node(NodeBytes bytes, std::uint32_t offset, IdBounds range, bool root,
                                          DirectoryNode& node);

// Corruption unless child `index` of an inner node is where a block begins.
std::expected<void, DatError> check_child(const BlockChains& chains, const DirectoryNode& node, std::size_t index);

// Whether an entry's file could lie where the entry says: no bytes, or a first block where one begins and
// no more bytes than the archive's blocks hold.
inline bool entry_fits(const BlockChains& chains, const DatEntry& entry)
{
    return entry.size == 0 || (chains.starts_block(entry.offset) && chains.could_hold(entry.size));
}
// Corruption naming the file unless entry_fits().
std::expected<void, DatError> check_entry(const BlockChains& chains, const DatEntry& entry);

// The ids that child `index` of an inner node may hold.
IdBounds child_range(const DirectoryNode& node, IdBounds range, std::size_t index);

// The faults of a tree's shape: a child that leads back to a node above it, and a tree deeper than any
// archive's.
DatError directory_loop(std::uint32_t from, std::uint32_t to);
DatError directory_too_deep(std::uint32_t offset);

// The entry with this id, found from the root down; NotFound when the tree holds none. Only the nodes on
// the way and the entry found are checked: damage elsewhere does not hide a file.
std::expected<DatEntry, DatError> find_entry(const BlockChains& chains, std::uint32_t root, std::uint32_t id);

// Where a walk begins: the root, or a subtree that another walk handed over, with the nodes above it, none
// of which a node in it may lead back to.
struct Subtree {
    static constexpr std::size_t most_above = 2;  // subtrees are handed over at this depth at the deepest
    std::uint32_t offset;
    IdBounds range;
    std::array<std::uint32_t, most_above> above;
    std::size_t depth;  // how many of `above` are the subtree's

    static Subtree root(std::uint32_t offset) { return {offset, {}, {}, 0}; }
};

// What a walk tells its caller, in ascending id order. Only entry() must be given.
class DirectoryVisitor {
public:
    // An entry whose file could lie where it says (entry_fits).
    virtual void entry(const DatEntry& entry) = 0;
    // Several such entries in a row, a leaf's: one call where a walk of a million entries would make a
    // million.
    virtual void entries(std::span<const DatEntry> entries)
    {
        for (const auto& one : entries) entry(one);
    }
    // A fault that a walk passing over faults found: the node at fault.offset (passed over with all below
    // it), or one entry (fault.file_id; not given to entry()). False ends the walk there, with the fault
    // as its error: for a walk whose archive was cut short under it, which finds only zeros from there.
    virtual bool fault(const DatDirectoryFault& /*fault*/) { return true; }
    // Each block of a node's record as it is read, when the walk is asked for them.
    virtual void node_block(std::uint32_t /*node*/, std::uint32_t /*block*/) {}
    // A subtree at the depth of hand-over, which the walk does not go down into, when it is asked to.
    virtual void subtree(const Subtree& /*subtree*/) {}

protected:
    DirectoryVisitor() = default;
    DirectoryVisitor(const DirectoryVisitor&) = default;
    DirectoryVisitor& operator=(const DirectoryVisitor&) = default;
    ~DirectoryVisitor() = default;
};

struct WalkOptions {
    // Stop at the first fault, returning it; or tell each to the visitor and go on with the rest.
    enum class Faults { Stop, PassOver } faults = Faults::Stop;
    bool node_blocks = false;  // tell the visitor each node's blocks
    // The depth (at most Subtree::most_above) of the subtrees handed over rather than walked.
    std::optional<std::size_t> hand_over_at = std::nullopt;  // NOLINT(readability-redundant-member-init)
};

// An in-order walk: a node's first child, its first entry, its second child, and so on; a leaf's entries.
// Every node is visited once at most: a child that leads back to a node above is a loop, and a node
// reached again elsewhere holds ids outside its new range. Its memory is a node and its children's
// records a level.
class DirectoryWalk {
public:
    DirectoryWalk(const BlockChains& chains, DirectoryVisitor& visitor, WalkOptions options = {});
    DirectoryWalk(DirectoryWalk&&) noexcept;
    DirectoryWalk& operator=(DirectoryWalk&&) = delete;
    DirectoryWalk(const DirectoryWalk&) = delete;
    DirectoryWalk& operator=(const DirectoryWalk&) = delete;
    ~DirectoryWalk();

    // The whole walk from `top`. The error is the first fault when faults stop the walk; passing over
    // them, only memory the system would not give ends it.
    std::expected<void, DatError> run(const Subtree& top);

    // The walk a step at a time: start() reads the top node; each step visits one entry of an inner node
    // and enters the child after it, or visits every entry of a leaf.
    std::expected<void, DatError> start(const Subtree& top);
    bool done() const;
    std::expected<void, DatError> step();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The walk's entries one at a time, as a caller asks for them: two archives' directories merged, say.
// Its memory is the walk's. Stops at the first fault.
class DirectoryCursor {
public:
    DirectoryCursor(const BlockChains& chains, std::uint32_t root);
    DirectoryCursor(DirectoryCursor&&) noexcept;
    DirectoryCursor& operator=(DirectoryCursor&&) = delete;
    DirectoryCursor(const DirectoryCursor&) = delete;
    DirectoryCursor& operator=(const DirectoryCursor&) = delete;
    ~DirectoryCursor();

    // The next entry in ascending id order; nullopt after the last; the walk's fault where it is found.
    std::expected<std::optional<DatEntry>, DatError> next();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace fernhollow
