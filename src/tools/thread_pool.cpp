/*
 * Runs one callable on several detached threads that are reused between calls. A caller promises
 * idle threads to a group and queues the group once per thread; each thread takes one entry, runs
 * the work and reports back to the group, on which the caller waits. The pool's mutex guards the
 * queue and the idle count, and each group's own mutex guards its results.
 */
#include "tools/thread_pool.hpp"

#include <system_error>
#include <thread>
#include <utility>

namespace fernhollow {

// One piece of work and the threads running it.
struct ThreadPool::Group {
    const std::function<void()>* work;
    std::size_t threads = 0;
    std::mutex mutex;
    std::condition_variable ended;
    std::size_t done = 0;
    std::exception_ptr failure;

    void run() noexcept
    {
        std::exception_ptr thrown;
        try {
            (*work)();
        } catch (...) {
            thrown = std::current_exception();
        }
        const std::scoped_lock lock{mutex};
        if (thrown && !failure) failure = thrown;
        ++done;
        // Notified with the lock held, so that the waiter cannot see the last count and destroy
        // this group before the call is over.
        ended.notify_all();
    }
};

ThreadPool& ThreadPool::shared()
{
    // Never destroyed: its threads wait for work as long as the process lives, and end with it.
    static auto* const pool = new ThreadPool;  // NOLINT(cppcoreguidelines-owning-memory)
    return *pool;
}

ThreadPool::Helpers::Helpers(std::unique_ptr<Group> group) : group_(std::move(group)) {}
ThreadPool::Helpers::Helpers(Helpers&&) noexcept = default;

ThreadPool::Helpers::~Helpers()
{
    // A moved-from object holds no group and has nothing to wait for.
    if (!group_) return;
    std::unique_lock lock{group_->mutex};
    group_->ended.wait(lock, [&] { return group_->done == group_->threads; });
}

std::size_t ThreadPool::Helpers::count() const
{
    return group_->threads;
}

void ThreadPool::Helpers::wait()
{
    std::unique_lock lock{group_->mutex};
    group_->ended.wait(lock, [&] { return group_->done == group_->threads; });
    // Taking the failure out means that a second wait() does not throw it again.
    if (auto failure = std::exchange(group_->failure, nullptr)) std::rethrow_exception(failure);
}

ThreadPool::Helpers ThreadPool::help(std::size_t threads, const std::function<void()>& work)
{
    auto group = std::make_unique<Group>();
    group->work = &work;
    const std::scoped_lock lock{mutex_};
    // Starts only what is lacking: with 1 idle and 3 wanted, two threads start, and the
    // subtraction below leaves none idle.
    while (idle_ < threads) {
        try {
            std::thread{&ThreadPool::serve, this}.detach();
        } catch (const std::system_error&) {
            break;  // no thread more: those there share the work
        }
        ++idle_;
    }
    group->threads = std::min(threads, idle_);
    idle_ -= group->threads;
    for (std::size_t i = 0; i < group->threads; ++i) waiting_.push_back(group.get());
    wake_.notify_all();
    return Helpers{std::move(group)};
}

void ThreadPool::run(std::size_t threads, const std::function<void()>& work)
{
    // Both 0 and 1 leave the work to this thread alone.
    auto helpers = help(threads > 0 ? threads - 1 : 0, work);
    std::exception_ptr thrown;
    try {
        work();
    } catch (...) {
        thrown = std::current_exception();
    }
    helpers.wait();
    if (thrown) std::rethrow_exception(thrown);
}

void ThreadPool::serve()
{
    std::unique_lock lock{mutex_};
    for (;;) {
        wake_.wait(lock, [&] { return !waiting_.empty(); });
        auto* const group = waiting_.front();
        waiting_.pop_front();
        lock.unlock();
        group->run();
        // The group may be gone once its run() has returned, so only the pool's own state is
        // touched from here on.
        lock.lock();
        ++idle_;
    }
}

}  // namespace fernhollow
