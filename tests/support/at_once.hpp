// Many threads started together on the same work, so that the thread sanitizer sees it run concurrently.
#pragma once

#include <cstddef>
#include <latch>
#include <thread>
#include <vector>

namespace fernhollow::tests {

// What `observe` last gave in each of `thread_count` threads, each calling it `rounds` times once all have
// started.
template <typename Observe>
auto observed_at_once(std::size_t thread_count, int rounds, const Observe& observe)
{
    std::vector<decltype(observe())> seen(thread_count);
    std::latch start{static_cast<std::ptrdiff_t>(thread_count)};
    std::vector<std::thread> threads;
    threads.reserve(thread_count);
    for (auto& slot : seen) {
        threads.emplace_back([&slot, &start, &observe, rounds] {
            start.arrive_and_wait();
            for (int round = 0; round < rounds; ++round) slot = observe();
        });
    }
    for (auto& thread : threads) thread.join();
    return seen;
}

}  // namespace fernhollow::tests
