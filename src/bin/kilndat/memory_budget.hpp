// The memory the files being read and decoded at once may take: what each will take at most is known
// before it is read (what it inflates and decodes to), and a file waits for room unless it is the only
// one in hand, so that the peak stays near the largest file's, whatever the number of files and cores.
#pragma once

#include "bin/kilndat/layer.hpp"

#include <cstdint>
#include <mutex>

namespace kilndat {

class MemoryBudget {
public:
    explicit MemoryBudget(std::uint64_t limit) : limit_(limit) {}

    // Whether `bytes` more fit beside what is held.
    bool fits(std::uint64_t bytes) const;
    // Bytes taken, whether they fit or not: what is held then keeps the next from fitting.
    void take(std::uint64_t bytes);
    void give_back(std::uint64_t bytes);

    std::uint64_t limit() const { return limit_; }

private:
    const std::uint64_t limit_;
    mutable std::mutex mutex_;
    std::uint64_t held_ = 0;
};

// What kilndat lets the files in hand take at once, beside the largest of them where it takes more alone.
inline constexpr std::uint64_t files_in_hand_bytes = std::uint64_t{256} << 20U;

}  // namespace kilndat
