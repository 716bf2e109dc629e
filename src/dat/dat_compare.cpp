#include <fernhollow-tools/dat_compare.hpp>

#include "block_chain.hpp"
#include "dat_archive_internals.hpp"
#include "dat_directory.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <vector>

namespace fernhollow {
namespace {

using Storage = DatArchiveInternals::Storage;

// One side of the comparison: its directory, a step ahead.
class Side {
public:
    Side(const Storage& archive, std::size_t index)
        : archive_(archive), index_(index), cursor_(archive.chains, archive.header.directory_root)
    {
    }

    std::expected<void, DatCompareError> advance()
    {
        auto next = cursor_.next();
        if (!next) return std::unexpected(DatCompareError{index_, std::move(next.error())});
        entry_ = *next;
        if (entry_) ++files_;
        return {};
    }

    const Storage& archive() const { return archive_; }
    std::size_t index() const { return index_; }
    const std::optional<DatEntry>& entry() const { return entry_; }
    std::uint64_t files() const { return files_; }

private:
    const Storage& archive_;
    std::size_t index_;
    DirectoryCursor cursor_;
    std::optional<DatEntry> entry_;
    std::uint64_t files_ = 0;
};

// A file in both archives, of one size: its stored bytes compared as the two chains are followed, each piece
// against the other side's where it lies in the archive, nothing copied. The side that has given fewer bytes
// takes its next block, so that what is left unmatched is always the rest of one piece of the other side.
class ContentsCompare {
public:
    ContentsCompare(const Side& first, const Side& second, const DatEntry& a, const DatEntry& b)
        : entries_{a, b}, chains_{follower(first, a), follower(second, b)}
    {
    }

    // The two entries: the difference, when the contents differ.
    DatDifference difference() const { return {DatDifferenceKind::Changed, entries_[0], entries_[1]}; }

    // One block of one chain taken and matched; false once the answer is known.
    bool step()
    {
        const std::size_t side = given_[0] <= given_[1] ? 0 : 1;
        const bool going = chains_[side].step([&](std::uint32_t /*block*/, std::span<const std::byte> piece) {
            given_[side] += piece.size();
            const auto matched = std::min(unmatched_.size(), piece.size());
            // memcmp: ranges::equal compares std::byte one at a time
            differ_ = differ_ || (matched != 0 && std::memcmp(unmatched_.data(), piece.data(), matched) != 0);
            unmatched_ = unmatched_.size() > matched ? unmatched_.subspan(matched) : piece.subspan(matched);
        });
        if (differ_) return false;
        if (!chains_[side].result()) return false;
        return going || (chains_[1 - side].result() && given_[0] != given_[1]);
    }

    // Whether the two hold the same bytes; the fault of the first chain found broken, in its archive.
    std::expected<bool, DatCompareError> outcome() const
    {
        for (std::size_t side = 0; side < 2; ++side) {
            if (!chains_[side].result()) return std::unexpected(DatCompareError{side, chains_[side].result().error()});
        }
        return !differ_;
    }

private:
    static BlockChains::ChainFollower follower(const Side& side, const DatEntry& entry)
    {
        return {side.archive().chains, entry.offset, entry.size, {RecordName::Kind::File, entry.id}};
    }

    std::array<DatEntry, 2> entries_;
    std::array<BlockChains::ChainFollower, 2> chains_;
    std::array<std::size_t, 2> given_{};
    std::span<const std::byte> unmatched_;  // of the side that has given more
    bool differ_ = false;
};

constexpr std::size_t comparisons_side_by_side = 8;  // what each thread keeps going at once

// Files in both compared on each thread that runs this: each keeps several comparisons going side by side,
// a block of each in turn, and takes the next of the batch as one ends.
class ContentsWork {
public:
    explicit ContentsWork(std::span<ContentsCompare* const> open) : open_(open) {}

    void run()
    {
        std::array<ContentsCompare*, comparisons_side_by_side> going{};
        std::size_t count = 0;
        for (;;) {
            for (; count < going.size(); ++count) {
                const auto next = next_.fetch_add(1, std::memory_order_relaxed);
                if (next >= open_.size()) break;
                going.at(count) = open_[next];
            }
            if (count == 0) return;
            for (std::size_t i = 0; i < count;) {
                if (going.at(i)->step()) {
                    ++i;
                } else {
                    going.at(i) = going.at(--count);
                }
            }
        }
    }

private:
    std::span<ContentsCompare* const> open_;
    std::atomic<std::size_t> next_{0};
};

// Threads that help with a batch, each joined however the batch ends. One that cannot be started is
// done without: the threads that run do its share.
class Helpers {
public:
    Helpers() = default;
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;
    ~Helpers()
    {
        for (auto& thread : threads_) thread.join();
    }

    template <typename Work>
    bool start(Work work)
    {
        try {
            threads_.emplace_back(std::move(work));
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }

private:
    std::vector<std::thread> threads_;
};

// A step of the merge, waiting for its turn to be told: a file in one archive only, a file in both whose
// contents are still being compared, or the fault that ends the comparison.
struct Pending {
    std::optional<DatDifference> difference;
    std::optional<ContentsCompare> contents;
    std::optional<DatCompareError> fault;

    static Pending told(const DatDifference& difference)
    {
        Pending pending;
        pending.difference = difference;
        return pending;
    }
    static Pending ending(DatCompareError fault)
    {
        Pending pending;
        pending.fault = std::move(fault);
        return pending;
    }
};

// The two directories side by side: each step takes the lower id of the two, or both when they are equal.
// The contents of several files in both are compared side by side, a block of each in turn, so that
// memory is asked for several chains' blocks at once; what is found is told in id order all the same.
class Merge {
public:
    Merge(const Storage& first, const Storage& second, const std::function<void(const DatDifference&)>& visit)
        : first_(first, 0), second_(second, 1), visit_(visit)
    {
    }

    std::expected<DatComparison, DatCompareError> run()
    {
        if (auto moved = first_.advance(); !moved) return std::unexpected(moved.error());
        if (auto moved = second_.advance(); !moved) return std::unexpected(moved.error());
        std::vector<Pending> batch;
        batch.reserve(batch_size);
        for (bool more = true; more;) {
            batch.clear();
            while (more && batch.size() < batch_size) more = take_next(batch);
            compare_contents(batch);
            for (const auto& pending : batch) {
                if (auto told = tell(pending); !told) return std::unexpected(told.error());
            }
        }
        comparison_.first_files = first_.files();
        comparison_.second_files = second_.files();
        return comparison_;
    }

private:
    // The merge's steps taken at a time, compared, and then told in order: the comparison's memory.
    static constexpr std::size_t batch_size = 2048;

    // The batch's files in both compared, on every core when there are enough of them.
    static void compare_contents(std::vector<Pending>& batch)
    {
        std::vector<ContentsCompare*> open;
        for (auto& pending : batch) {
            if (pending.contents) open.push_back(&*pending.contents);
        }
        ContentsWork work{open};
        const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
        const auto helping = std::min(cores - 1, open.size() / (2 * comparisons_side_by_side));
        Helpers helpers;
        for (std::size_t i = 0; i < helping && helpers.start([&work] { work.run(); }); ++i) {
        }
        work.run();
    }

    // The merge's next step into the batch; false after the last, or after a fault.
    bool take_next(std::vector<Pending>& batch)
    {
        const auto& a = first_.entry();
        const auto& b = second_.entry();
        std::expected<void, DatCompareError> moved;
        if (a && b && a->id == b->id) {
            batch.push_back(both(*a, *b));
            if (batch.back().fault) return false;
            moved = first_.advance();
            if (moved) moved = second_.advance();
        } else if (a && (!b || a->id < b->id)) {
            batch.push_back(Pending::told({DatDifferenceKind::OnlyInFirst, a, std::nullopt}));
            moved = first_.advance();
        } else if (b) {
            batch.push_back(Pending::told({DatDifferenceKind::OnlyInSecond, std::nullopt, b}));
            moved = second_.advance();
        } else {
            return false;
        }
        if (moved) return true;
        batch.push_back(Pending::ending(moved.error()));
        return false;
    }

    Pending both(const DatEntry& a, const DatEntry& b)
    {
        if (a.size != b.size || a.compressed() != b.compressed())
            return Pending::told({DatDifferenceKind::Changed, a, b});
        for (const auto* side : {&first_, &second_}) {
            const auto& entry = side == &first_ ? a : b;
            if (auto sized = side->archive().chains.check_size(entry.size, {RecordName::Kind::File, entry.id}); !sized)
                return Pending::ending({side->index(), std::move(sized.error())});
        }
        Pending pending;
        pending.contents.emplace(first_, second_, a, b);
        return pending;
    }

    std::expected<void, DatCompareError> tell(const Pending& pending)
    {
        if (pending.fault) return std::unexpected(*pending.fault);
        if (pending.difference) {
            ++comparison_.differences;
            visit_(*pending.difference);
        } else if (pending.contents) {
            const auto same = pending.contents->outcome();
            if (!same) return std::unexpected(same.error());
            if (*same) {
                ++comparison_.alike;
            } else {
                ++comparison_.differences;
                visit_(pending.contents->difference());
            }
        }
        return {};
    }

    Side first_, second_;
    const std::function<void(const DatDifference&)>& visit_;
    DatComparison comparison_;
};

}  // namespace

std::expected<DatComparison, DatCompareError> compare(const DatArchive& first, const DatArchive& second,
                                                      const std::function<void(const DatDifference&)>& visit)
{
    try {
        return Merge{DatArchiveInternals::of(first), DatArchiveInternals::of(second), visit}.run();
    } catch (const std::bad_alloc&) {
        return std::unexpected(DatCompareError{0, DatError::Io{std::make_error_code(std::errc::not_enough_memory)}});
    }
}

}  // namespace fernhollow
