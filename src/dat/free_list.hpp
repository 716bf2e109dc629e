// The archive's free blocks: a list chained through the blocks' links, each marked free, from the header's
// first free block.
#pragma once

#include "dat/layer.hpp"

#include "dat/block_chain.hpp"

#include <cstdint>
#include <functional>

namespace fernhollow {

// Where following the free list ended: at its end (a zero link); at a link where no block begins; at a loop
// (a block passed before, or more steps than the archive has blocks); or at a block not marked free.
struct FreeListEnd {
    enum class Why { End, NotABlock, Loop, NotMarkedFree } why;
    std::uint32_t offset;  // where it ended: the link, the block passed again, the block not marked free
    std::uint32_t last;    // the last block followed through, 0 for none
    std::uint64_t count;   // the blocks followed through
};

// The free list from `head`, `visit(offset)` for each block on it before its link is read; `visit` returns
// false for a block it has seen before. A list can hold every block of the archive and no more.
FreeListEnd follow_free_list(const BlockChains& chains, std::uint32_t head,
                             const std::function<bool(std::uint32_t block)>& visit);

}  // namespace fernhollow
