// Values many files use (palettes, surfaces, parts, pictures), each made the first time it is asked for
// and shared by every thread and file that asks for it after, never copied: a thread that asks while
// another makes it waits for that making. What was made last is kept up to a bound of bytes, and a value
// in use stays alive with its users all the same.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "bin/kilndat/memory_budget.hpp"

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

namespace kilndat {

// What making a value gave: the value or why not, the bytes it holds, and whether a fault is kept (memory
// refused is not: it may be had when the value is asked for again).
template <typename Value, typename Fault>
struct Made {
    std::expected<std::shared_ptr<const Value>, Fault> found;
    std::uint64_t bytes = 0;
    bool keep = true;
};

// A value held in shared hands, what it holds counted in the budget while it lives; nullptr where the
// system would not give the memory, nothing left held then.
template <typename Value>
std::shared_ptr<const Value> counted_in(MemoryBudget& budget, Value value, std::uint64_t bytes)
{
    try {
        auto held = std::make_unique<const Value>(std::move(value));
        budget.take(bytes);
        // Should the shared pointer's own memory be refused, the deleter has run: nothing is left held.
        return std::shared_ptr<const Value>{held.release(), [&budget, bytes](const Value* ended) {
                                                budget.give_back(bytes);
                                                delete ended;  // NOLINT(cppcoreguidelines-owning-memory): its end
                                            }};
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

template <typename Key, typename Value, typename Fault>
class SharedOnce {
public:
    using Found = std::expected<std::shared_ptr<const Value>, Fault>;

    explicit SharedOnce(std::uint64_t most_kept_bytes) : most_kept_bytes_(most_kept_bytes) {}
    SharedOnce(const SharedOnce&) = delete;
    SharedOnce& operator=(const SharedOnce&) = delete;

    // The value for `key`, made by `make()` (a Made<Value, Fault>) the first time; told the same way each
    // time after. May be called from several threads at once; `make` must not ask for the same key.
    template <typename Make>
    Found find(const Key& key, Make&& make)
    {
        std::unique_lock lock{mutex_};
        // Looked up again once woken: while this thread waited for the lock, another may have let it go.
        made_.wait(lock, [&] {
            const auto found = kept_.find(key);
            return found == kept_.end() || !found->second.making;
        });
        auto& kept = kept_[key];  // kept in place while it is being made: nothing lets go of that one
        if (kept.found) {
            if (kept.bytes != 0) order_.splice(order_.end(), order_, kept.place);  // used last
            return *kept.found;
        }
        kept.making = true;
        // However the making ends, a thread that waits for it is woken: by an exception too (memory), when
        // the value is made again by whoever asks next.
        struct Making {
            SharedOnce& once;
            std::unique_lock<std::mutex>& lock;
            Kept& kept;
            ~Making()
            {
                if (!lock.owns_lock()) lock.lock();
                kept.making = false;
                once.made_.notify_all();
            }
        } making{*this, lock, kept};
        lock.unlock();
        Made<Value, Fault> made = std::forward<Make>(make)();
        lock.lock();
        if (made.found || made.keep) {
            kept.found = made.found;
            kept.bytes = made.found ? made.bytes : 0;
            if (kept.bytes != 0) {
                kept.place = order_.insert(order_.end(), key);
                kept_bytes_ += kept.bytes;
                keep_within_bound();
            }
        }
        return std::move(made.found);
    }

private:
    struct Kept {
        bool making = false;
        std::optional<Found> found;
        std::uint64_t bytes = 0;                  // what a value kept holds; faults hold nothing and stay
        typename std::list<Key>::iterator place;  // in order_, where bytes are held
    };

    // The values used last kept, up to the bound, and always the one just made (the last in order_). Only
    // made values are in order_: none is being made.
    void keep_within_bound()
    {
        while (kept_bytes_ > most_kept_bytes_ && order_.size() > 1) {
            const auto oldest = kept_.find(order_.front());
            kept_bytes_ -= oldest->second.bytes;
            order_.pop_front();
            kept_.erase(oldest);
        }
    }

    const std::uint64_t most_kept_bytes_;
    std::mutex mutex_;
    std::condition_variable made_;
    std::map<Key, Kept> kept_;
    std::list<Key> order_;  // the keys of the values kept, the one used longest ago first
    std::uint64_t kept_bytes_ = 0;
};

}  // namespace kilndat
