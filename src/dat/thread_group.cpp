/*
 * Runs one piece of work on several threads at once. Whatever a thread throws is caught inside
 * run, where it would otherwise end the program, and the first exception caught waits in failure_.
 */
#include "dat/thread_group.hpp"

#include <system_error>

namespace fernhollow {

ThreadGroup::~ThreadGroup()
{
    join();
}

std::size_t ThreadGroup::start(std::size_t count, const std::function<void()>& work)
{
    for (std::size_t i = 0; i < count; ++i) {
        try {
            threads_.emplace_back([this, &work] { run(work); });
        } catch (const std::system_error&) {
            break;
        }
    }
    return threads_.size();
}

void ThreadGroup::join_working(const std::function<void()>& work)
{
    run(work);
    join();
    // Read without the mutex: the threads that could write it are joined by now.
    if (failure_) std::rethrow_exception(failure_);
}

void ThreadGroup::run(const std::function<void()>& work) noexcept
{
    try {
        work();
    } catch (...) {
        const std::scoped_lock lock{mutex_};
        if (!failure_) failure_ = std::current_exception();
    }
}

void ThreadGroup::join()
{
    for (auto& thread : threads_) thread.join();
    threads_.clear();
}

}  // namespace fernhollow
