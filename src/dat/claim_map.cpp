#include "dat/claim_map.hpp"

#include "tools/hex.hpp"

#include <bit>

namespace fernhollow {

ClaimMap::ClaimMap(const BlockChains& chains)
    : chains_(chains), block_shift_(std::countr_zero(chains.block_size())), claimed_((chains.block_count() + 63) / 64),
      shared_(claimed_.size())
{
}

std::size_t ClaimMap::index(std::uint32_t block) const
{
    // The header's block size is a power of two; a division here would cost more than the claim.
    return (block - chains_.first_block()) >> block_shift_;
}

bool ClaimMap::claim(std::uint32_t block)
{
    const auto at = index(block);
    const std::uint64_t bit = std::uint64_t{1} << (at % 64);
    if ((claimed_[at / 64].fetch_or(bit, std::memory_order_relaxed) & bit) == 0) return true;
    shared_[at / 64].fetch_or(bit, std::memory_order_relaxed);
    any_shared_.store(true, std::memory_order_relaxed);
    return false;
}

bool ClaimMap::shared(std::uint32_t block) const
{
    const auto at = index(block);
    return (shared_[at / 64].load(std::memory_order_relaxed) & (std::uint64_t{1} << (at % 64))) != 0;
}

// A word at a time: a cell archive has about a million blocks, and this runs on one thread after all the
// others are done.
ClaimMap::Unclaimed ClaimMap::unclaimed() const
{
    std::uint64_t count = 0;
    std::uint64_t first = 0;
    for (std::size_t word = 0; word < claimed_.size(); ++word) {
        // The last word's bits past the last block are no blocks; a shift by 64 would be undefined.
        const auto past_last = chains_.block_count() - (word * 64);
        const auto blocks = past_last >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << past_last) - 1;
        const auto missing = ~claimed_[word].load(std::memory_order_relaxed) & blocks;
        if (missing == 0) continue;
        if (count == 0) first = (word * 64) + static_cast<std::uint64_t>(std::countr_zero(missing));
        count += static_cast<std::uint64_t>(std::popcount(missing));
    }
    return {count, static_cast<std::uint32_t>(chains_.first_block() + (first << block_shift_))};
}

std::string claimant_text(Claimant claimant)
{
    switch (claimant.kind) {
    case Claimant::Kind::FreeList: return "the free list";
    case Claimant::Kind::Node: return "the directory node at " + hex(claimant.value);
    case Claimant::Kind::File: break;
    }
    return "file " + hex_id(claimant.value);
}

void SharedBlockNames::claim(Claimant who, std::uint32_t block)
{
    if (!map_.shared(block)) return;
    const auto [held, first] = holders_.try_emplace(block, who);
    if (first || held->second == who) return;  // a chain that passes a block twice is its own fault
    ++pairs_.try_emplace({held->second, who}, SharedBlocks{held->second, who, block, 0}).first->second.count;
}

std::vector<SharedBlocks> SharedBlockNames::take() const
{
    std::vector<SharedBlocks> pairs;
    pairs.reserve(pairs_.size());
    for (const auto& [records, shared] : pairs_) pairs.push_back(shared);
    return pairs;
}

}  // namespace fernhollow
