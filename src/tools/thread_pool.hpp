// The threads of the whole process, started as work first needs them and kept for the next: every piece of
// work that runs on several threads (verification, comparison, extraction) takes them from here, as many as
// the CPUs this process may use (usable_cpus) unless its caller asks otherwise.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace fernhollow {

// The CPUs this process may run on: those its affinity allows, and on Linux no more than its control
// group's CPU quota gives (rounded up); 1 at least.
std::size_t usable_cpus();

class ThreadPool {
    struct Group;

public:
    // The one pool of the process. Its threads live as long as the process.
    static ThreadPool& shared();

    // Pool threads running `work` beside the caller, which goes on with its own; wait() (or the end of its
    // scope) waits for each to return, and then throws again what the first of them threw.
    class Helpers {
    public:
        Helpers(Helpers&&) noexcept;
        Helpers(const Helpers&) = delete;
        Helpers& operator=(const Helpers&) = delete;
        Helpers& operator=(Helpers&&) = delete;
        ~Helpers();

        std::size_t count() const;  // how many run it
        void wait();

    private:
        friend class ThreadPool;
        explicit Helpers(std::unique_ptr<Group> group);
        std::unique_ptr<Group> group_;
    };

    // Up to `threads` pool threads running `work`, which must outlive them; fewer where the system starts no
    // more, none where `threads` is 0.
    Helpers help(std::size_t threads, const std::function<void()>& work);

    // `work` run by `threads` threads at once, this one among them, and back once all have returned; what
    // one threw first is thrown here then. Where the system starts no more threads, the ones there share it.
    void run(std::size_t threads, const std::function<void()>& work);

private:
    ThreadPool() = default;
    void serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Group*> waiting_;  // a group once per thread it still asks for
    std::size_t idle_ = 0;        // threads waiting for work, less those already promised to a group
};

}  // namespace fernhollow
