// The archive's directory: a B-tree of nodes, each checked as it is read, so that a lookup or a walk ends
// on any tree, however damaged.
#pragma once

#include "block_chain.hpp"

#include <fernhollow-tools/dat.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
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

// Whether a node's entries are checked for where their files lie, or only for their place among the ids:
// verification checks each file on its own, so that one file's entry does not hide its neighbours.
enum class EntryChecks { PlaceAndFile, PlaceOnly };

// A node being walked: its record decoded, the ids it may hold, the next of its children to go down into,
// and its children's records, read side by side as soon as it was, with what broke the chain of each that
// could not be read.
struct DirectoryFrame {
    DirectoryNode node;
    IdBounds range;
    std::size_t next_child;
    std::array<std::byte, dat_layout::node_children * dat_layout::node_size> children;
    std::array<std::optional<DatError>, dat_layout::node_children> faults;

    // Reads the records of the children whose first blocks are `firsts`, in the node's order; a first block
    // of 0 is a child not to read. `on_block` is told each block taken, with the child's index.
    void read_children(const BlockChains& chains, std::span<const std::uint32_t> firsts,
                       const BlockChains::NodeBlock& on_block = {});
    // The record of child `index`, as read_children() read it.
    NodeBytes child(std::size_t index) const
    {
        return NodeBytes{children.data() + (index * dat_layout::node_size), dat_layout::node_size};
    }
};

// A node's record decoded and checked: at most 61 entries, and at least one below the root (`root`); an
// inner node's children where blocks begin; ids ascending within `range`; with PlaceAndFile, each file's
// first block and size possible.
std::expected<void, DatError> decode_node(const BlockChains& chains, NodeBytes bytes, std::uint32_t offset,
                                          IdBounds range, bool root, EntryChecks checks, DirectoryNode& node);

// The faults of a tree's shape, as a walk names them: a child that leads back to a node above it, and a
// tree deeper than any archive's.
DatError directory_loop(std::uint32_t from, std::uint32_t to);
DatError directory_too_deep(std::uint32_t offset);

// The entry with this id, found from the root down; NotFound when the tree holds none.
std::expected<DatEntry, DatError> find_entry(const BlockChains& chains, std::uint32_t root, std::uint32_t id);

// Every entry in ascending id order, in order through the tree; the first fault ends the walk.
std::expected<void, DatError> walk_directory(const BlockChains& chains, std::uint32_t root,
                                             const std::function<void(const DatEntry&)>& visit);

// The walk's entries one at a time, as a caller asks for them: two archives' directories merged, say.
// Its memory is the walk's, one node a level.
class DirectoryCursor {
public:
    DirectoryCursor(const BlockChains& chains, std::uint32_t root);
    DirectoryCursor(DirectoryCursor&&) noexcept;
    DirectoryCursor& operator=(DirectoryCursor&&) noexcept;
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
