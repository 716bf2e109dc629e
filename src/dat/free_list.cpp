/*
 * Walks the free list to its zero link, or stops at the first offset that breaks it, reporting how
 * far it got.
 */
#include "dat/free_list.hpp"

#include "tools/dat_layout.hpp"

namespace fernhollow {

FreeListEnd follow_free_list(const BlockChains& chains, std::uint32_t head,
                             const std::function<bool(std::uint32_t block)>& visit)
{
    using Why = FreeListEnd::Why;
    std::uint64_t count = 0;
    std::uint32_t last = 0;
    for (std::uint32_t offset = head; offset != 0;) {
        if (!chains.starts_block(offset)) return {Why::NotABlock, offset, last, count};
        // The count bounds the walk even if visit never returns false: with 3 blocks, a fourth
        // step is a loop.
        if (count == chains.block_count() || !visit(offset)) return {Why::Loop, offset, last, count};
        const auto link = chains.link_at(offset);
        if ((link & dat_layout::free_mark) == 0) return {Why::NotMarkedFree, offset, last, count};
        ++count;
        last = offset;
        offset = link & ~dat_layout::free_mark;
    }
    return {Why::End, 0, last, count};
}

}  // namespace fernhollow
