// Threads that share one piece of work with the thread that starts them: verification's readers and the
// comparison's helpers.
#pragma once

#include "dat/layer.hpp"

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace fernhollow {

// Each thread is joined however the caller's scope ends. A thread the system will not start is done
// without: those that run do its share, and the caller's own thread always takes part (join_working).
// What a thread throws is held and thrown again to the caller, once all are joined.
class ThreadGroup {
public:
    ThreadGroup() = default;
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;
    ~ThreadGroup();

    // Up to `count` threads, each running `work`, which must outlive them; how many started.
    std::size_t start(std::size_t count, const std::function<void()>& work);

    // `work` on this thread too, then every thread joined; what a thread threw first, thrown here.
    void join_working(const std::function<void()>& work);

private:
    void run(const std::function<void()>& work) noexcept;
    void join();

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::exception_ptr failure_;
};

}  // namespace fernhollow
