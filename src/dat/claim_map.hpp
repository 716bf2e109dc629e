// Which records claim which blocks of an archive: a bit a block for whether a record has claimed it, and
// one for whether a second has; then, for the blocks claimed twice, the records that claim each.
#pragma once

#include "dat/layer.hpp"

#include "dat/block_chain.hpp"

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fernhollow {

// Claims may come from several threads at once.
class ClaimMap {
public:
    explicit ClaimMap(const BlockChains& chains);

    // Claims the block for a record: true when no record had claimed it before, false when one had (the
    // block is then shared). `block` is one where a block begins.
    bool claim(std::uint32_t block);
    bool shared(std::uint32_t block) const;
    bool any_shared() const { return any_shared_.load(std::memory_order_relaxed); }

    // The blocks no record claimed: how many, and the first of them.
    struct Unclaimed {
        std::uint64_t count;
        std::uint32_t first;
    };
    Unclaimed unclaimed() const;

private:
    std::size_t index(std::uint32_t block) const;

    const BlockChains& chains_;
    int block_shift_;
    std::vector<std::atomic<std::uint64_t>> claimed_, shared_;
    std::atomic<bool> any_shared_{false};
};

// A record that claims blocks.
struct Claimant {
    enum class Kind { FreeList, Node, File } kind;  // in the order a second look comes to them
    std::uint32_t value;                            // the node's offset, the file's id; 0 for the free list

    friend auto operator<=>(const Claimant&, const Claimant&) = default;
};

// "the free list", "the directory node at 0x400", "file 0x0100000A".
std::string claimant_text(Claimant claimant);

// Two records that claim the same blocks: how many blocks, and the first of them that `second` came to.
struct SharedBlocks {
    Claimant first, second;
    std::uint32_t block;
    std::uint64_t count;
};

// A second look at the shared blocks: every record's claims told again, a record at a time, on one thread.
// The first record to claim a shared block holds it; each later claim pairs its record with the holder.
// Memory: an entry for each shared block, and for each pair.
class SharedBlockNames {
public:
    explicit SharedBlockNames(const ClaimMap& map) : map_(map) {}

    void claim(Claimant who, std::uint32_t block);
    // Each pair once, in order of the records.
    std::vector<SharedBlocks> take() const;

private:
    const ClaimMap& map_;
    std::unordered_map<std::uint32_t, Claimant> holders_;
    std::map<std::pair<Claimant, Claimant>, SharedBlocks> pairs_;
};

}  // namespace fernhollow
