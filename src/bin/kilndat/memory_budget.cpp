/*
 * Keeps one running byte count under a mutex, so threads can share it.
 */
#include "bin/kilndat/memory_budget.hpp"

#include <algorithm>

namespace kilndat {

bool MemoryBudget::fits(std::uint64_t bytes) const
{
    const std::scoped_lock lock{mutex_};
    // Subtracting after the first test cannot wrap, as adding could.
    return held_ <= limit_ && bytes <= limit_ - held_;
}

void MemoryBudget::take(std::uint64_t bytes)
{
    const std::scoped_lock lock{mutex_};
    held_ += bytes;
}

void MemoryBudget::give_back(std::uint64_t bytes)
{
    const std::scoped_lock lock{mutex_};
    held_ -= std::min(held_, bytes);
}

}  // namespace kilndat
