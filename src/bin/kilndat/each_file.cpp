#include "bin/kilndat/each_file.hpp"

#include "bin/kilndat/archives.hpp"
#include "cli/messages.hpp"
#include "tools/thread_pool.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <utility>

namespace kilndat {
namespace {

using fernhollow::DatEntry;

// A file taken in hand: its entry and cost, and once a thread has prepared it, what finishing it does.
struct InHand {
    SelectedFile file;
    std::uint64_t cost;
    bool taken = false;  // a thread prepares it, or has
    std::optional<std::expected<Finish, PassedOver>> ready;
};

class Pass {
public:
    Pass(const PassOver& over, const Prepare& prepare)
        : over_(over), prepare_(prepare), budget_(over.budget != nullptr ? *over.budget : own_budget_),
          threads_(over.threads != 0 ? over.threads : fernhollow::usable_cpus()),
          // One at a time on one thread; otherwise a few for each thread, so that none waits for the next.
          most_in_hand_(threads_ == 1 ? 1 : 4 * threads_)
    {
    }

    PassEnd run()
    {
        const std::function<void()> helper = [this] { help(); };
        auto helpers = fernhollow::ThreadPool::shared().help(threads_ - 1, helper);
        // However the walk ends, the helpers are told that nothing more comes before they are waited for.
        struct Closing {
            Pass& pass;
            ~Closing() { pass.close(); }
        } closing{*this};
        walk();
        while (!hand_.empty()) finish_oldest();
        close();
        helpers.wait();
        return end_;
    }

private:
    void walk()
    {
        const auto kind = fernhollow::kind_of(over_.archive.header());
        const auto taken = [&](const DatEntry& entry) {
            if (end_.ended || !over_.selection.selects(kind, entry.id)) return;
            const auto type = fernhollow::type_of(kind, entry.id);
            if (over_.only && type != *over_.only) return;
            take(entry, type);
        };
        const auto damaged = [&](const fernhollow::DatDirectoryFault& fault) {
            if (end_.ended || (fault.file_id && !over_.selection.selects(kind, *fault.file_id))) return;
            while (!hand_.empty()) finish_oldest();  // what comes before it in id order, told first
            if (end_.ended) return;
            told(sentence_about_archive(over_.path, fault.error), fernhollow::ends_reading(fault.error));
        };
        const auto walked = over_.archive.for_each_entry(taken, damaged);
        while (!hand_.empty()) finish_oldest();
        if (!walked && !end_.ended) told(sentence_about_archive(over_.path, walked.error()), true);
        if (end_.selected == 0 && !end_.faults && over_.nothing_selected_is_fault) {
            told(holds_nothing_selected(over_.path, over_.selection, kind), false);
            end_.none_selected = true;
        }
    }

    // The entry taken in hand once there is room for it: room in the budget, unless nothing else is in hand.
    void take(const DatEntry& entry, fernhollow::DatFileType type)
    {
        const auto cost = cost_of(entry);
        while (!hand_.empty() && (hand_.size() >= most_in_hand_ || !budget_.fits(cost))) finish_oldest();
        if (end_.ended) return;
        budget_.take(cost);
        ++end_.selected;
        {
            const std::scoped_lock lock{mutex_};
            hand_.push_back({{entry, type, {}}, cost, false, std::nullopt});
        }
        work_.notify_one();
        // What is ready at the front is finished at once: lines come out as they are made.
        while (!hand_.empty() && front_ready()) finish_oldest();
    }

    std::uint64_t cost_of(const DatEntry& entry) const
    {
        std::uint64_t contents = entry.size;
        if (over_.reads) {
            if (const auto claimed = over_.archive.contents_size(entry)) contents = *claimed;
        }
        return over_.cost ? over_.cost(entry, contents) : contents;
    }

    bool front_ready()
    {
        const std::scoped_lock lock{mutex_};
        return hand_.front().ready.has_value();
    }

    InHand* first_untaken()
    {
        for (auto& file : hand_) {
            if (!file.taken) return &file;
        }
        return nullptr;
    }

    // The oldest file finished, once it is prepared: this thread prepares what no helper has taken yet
    // meanwhile. Once the pass has ended, the rest are let go unsaid.
    void finish_oldest()
    {
        std::unique_lock lock{mutex_};
        while (!hand_.front().ready) {
            if (auto* file = first_untaken()) {
                prepare_taken(*file, lock);
            } else {
                ready_.wait(lock);
            }
        }
        InHand done = std::move(hand_.front());
        hand_.pop_front();
        lock.unlock();
        budget_.give_back(done.cost);
        if (end_.ended || !done.ready) return;  // a file in hand is prepared before it is finished
        auto& ready = *done.ready;
        if (!ready) {
            told(ready.error().said, ready.error().ends);
            return;
        }
        switch ((*ready)()) {
        case Finished::Done: ++end_.done; break;
        case Finished::NothingDone: break;
        case Finished::PassedOver: end_.faults = true; break;
        case Finished::Stop:
            end_.faults = true;
            end_.ended = true;
            break;
        }
    }

    // A helper's turns: the oldest file no thread has taken, prepared, until nothing more comes.
    void help()
    {
        std::unique_lock lock{mutex_};
        for (;;) {
            work_.wait(lock, [&] { return closed_ || first_untaken() != nullptr; });
            auto* file = first_untaken();
            if (file == nullptr) return;
            prepare_taken(*file, lock);
        }
    }

    // The file prepared outside the lock, which `lock` holds before and after.
    void prepare_taken(InHand& file, std::unique_lock<std::mutex>& lock)
    {
        file.taken = true;
        lock.unlock();
        auto ready = prepared(file.file);
        lock.lock();
        file.ready = std::move(ready);
        ready_.notify_all();
    }

    std::expected<Finish, PassedOver> prepared(SelectedFile& file) const
    {
        const auto id = file.entry.id;
        try {
            if (over_.unread) {
                if (auto passed = over_.unread(file.entry)) return std::unexpected(std::move(*passed));
            }
            if (over_.reads) {
                auto contents = over_.archive.contents(file.entry);
                if (!contents) {
                    const auto& fault = contents.error();
                    return std::unexpected(
                        PassedOver{sentence_about_file(over_.path, over_.participle, fault), fault.ends_reading()});
                }
                file.contents = std::move(*contents);
            }
            return prepare_(file);
        } catch (const std::bad_alloc&) {
            file.contents = {};
            return std::unexpected(PassedOver{no_memory_for(over_.path, id, over_.participle)});
        }
    }

    void told(const fernhollow::cli::StyledText& said, bool ends)
    {
        tell_of_pass(over_, said);
        end_.faults = true;
        end_.ended = end_.ended || ends;
    }

    void close()
    {
        {
            const std::scoped_lock lock{mutex_};
            closed_ = true;
        }
        work_.notify_all();
    }

    const PassOver& over_;
    const Prepare& prepare_;
    MemoryBudget own_budget_{files_in_hand_bytes};
    MemoryBudget& budget_;
    const std::size_t threads_;
    const std::size_t most_in_hand_;
    std::mutex mutex_;
    std::condition_variable work_;   // a file to prepare, or the pass closed
    std::condition_variable ready_;  // a file prepared
    std::deque<InHand> hand_;        // in id order; a file's place holds while others come and go
    bool closed_ = false;
    PassEnd end_;
};

}  // namespace

void tell_of_pass(const PassOver& pass, const fernhollow::cli::StyledText& said)
{
    if (pass.out != nullptr) pass.out->flush();
    tell_error(said);
}

PassEnd each_selected_file(const PassOver& pass, const Prepare& prepare)
{
    return Pass{pass, prepare}.run();
}

}  // namespace kilndat
