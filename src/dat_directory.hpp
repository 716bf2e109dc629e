// The archive's directory: a B-tree of nodes, each checked as it is read, so that a lookup or a walk ends
// on any tree, however damaged.
#pragma once

#include "block_chain.hpp"

#include <fernhollow-tools/dat.hpp>

#include <cstdint>
#include <expected>
#include <functional>

namespace fernhollow {

// The entry with this id, found from the root down; NotFound when the tree holds none.
std::expected<DatEntry, DatError> find_entry(const BlockChains& chains, std::uint32_t root, std::uint32_t id);

// Every entry in ascending id order, in order through the tree; the first fault ends the walk.
std::expected<void, DatError> walk_directory(const BlockChains& chains, std::uint32_t root,
                                             const std::function<void(const DatEntry&)>& visit);

}  // namespace fernhollow
