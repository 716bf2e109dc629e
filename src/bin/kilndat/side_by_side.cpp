/*
 * Runs a batch of numbered items on several threads that draw from one shared atomic counter, the
 * caller drawing too, and joins its helpers before returning.
 */
#include "bin/kilndat/side_by_side.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace kilndat {

std::size_t threads_side_by_side()
{
    // hardware_concurrency() may answer 0 when the number is unknown; one thread is then assumed.
    return std::max(1U, std::thread::hardware_concurrency());
}

void side_by_side(std::size_t count, const std::function<void(std::size_t)>& work)
{
    std::atomic<std::size_t> next{0};
    const auto take_turns = [&] {
        for (auto i = next.fetch_add(1); i < count; i = next.fetch_add(1)) work(i);
    };
    std::vector<std::thread> helpers;
    // The caller counts as one: 8 cores and 3 items want 2 helpers. With no items, subtracting 1
    // from 0 would wrap to a huge number.
    const auto wanted = std::min(threads_side_by_side(), count) - (count == 0 ? 0 : 1);
    while (helpers.size() < wanted) {
        try {
            helpers.emplace_back(take_turns);
        } catch (const std::system_error&) {
            break;  // no thread more: the ones started, and this one, share the items
        }
    }
    take_turns();
    for (auto& helper : helpers) helper.join();
}

}  // namespace kilndat
