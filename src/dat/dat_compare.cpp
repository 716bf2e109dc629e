#include <fernhollow-tools/dat_compare.hpp>

#include "dat/block_chain.hpp"
#include "dat/dat_archive_internals.hpp"
#include "dat/dat_directory.hpp"
#include "tools/thread_pool.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <new>
#include <span>
#include <system_error>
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

// A step of the merge whose files are read, in one archive or in both. Each side's chain is followed to its
// end, and a compressed file's stored bytes inflated as they come (nothing of them kept), so that a file that cannot be
// read is a fault wherever it is; two files of one size, compressed alike, are compared as their chains are followed,
// each piece against the other side's where it lies in the archive, nothing copied. While both are read, the side that
// has given fewer bytes takes its next block, so that what is left unmatched is always the rest of one piece of the
// other side.
class FileCheck {
public:
    FileCheck(const Side& first, const std::optional<DatEntry>& a, const Side& second, const std::optional<DatEntry>& b)
        : entries_{a, b}, compares_(a && b && a->size == b->size && a->compressed() == b->compressed()),
          differ_(a && b && !compares_)
    {
        const std::array<const Side*, 2> sides{&first, &second};
        for (std::size_t side = 0; side < 2; ++side) {
            const auto& entry = entries_.at(side);
            if (!entry) continue;
            if (entry->compressed()) inflations_.at(side).emplace(*entry, sides.at(side)->archive().limits);
            chains_.at(side).emplace(sides.at(side)->archive().chains, entry->offset, entry->size,
                                     RecordName{RecordName::Kind::File, entry->id}, compares_ || entry->compressed());
        }
    }

    // One block of one chain taken, and matched; false once both are read to their ends or faults.
    bool step()
    {
        const std::size_t side = next_side();
        auto& chain = chains_.at(side);
        if (!chain) return false;
        const bool more = chain->step([&](std::uint32_t /*block*/, std::span<const std::byte> piece) {
            if (auto& inflation = inflations_.at(side)) inflation->take(piece);
            if (!compares_ || differ_) return;
            given_.at(side) += piece.size();
            const auto matched = std::min(unmatched_.size(), piece.size());
            // memcmp: ranges::equal compares std::byte one at a time
            differ_ = matched != 0 && std::memcmp(unmatched_.data(), piece.data(), matched) != 0;
            unmatched_ = unmatched_.size() > matched ? unmatched_.subspan(matched) : piece.subspan(matched);
        });
        if (!more) finish(side);
        return going(0) || going(1);
    }

    // The difference, if the two archives do not hold the file alike; the fault of the first side that
    // cannot be read, in its archive.
    std::expected<std::optional<DatDifference>, DatCompareError> outcome() const
    {
        for (std::size_t side = 0; side < 2; ++side) {
            if (const auto& fault = faults_.at(side)) return std::unexpected(DatCompareError{side, *fault});
        }
        const auto& [a, b] = entries_;
        if (!b) return DatDifference{DatDifferenceKind::OnlyInFirst, a, std::nullopt};
        if (!a) return DatDifference{DatDifferenceKind::OnlyInSecond, std::nullopt, b};
        if (differ_) return DatDifference{DatDifferenceKind::Changed, a, b};
        return std::nullopt;
    }

private:
    bool going(std::size_t side) const { return chains_.at(side) && !done_.at(side); }

    // The side still going; of two, the one that has given fewer bytes.
    std::size_t next_side() const
    {
        if (!going(0)) return 1;
        if (!going(1)) return 0;
        return given_[0] <= given_[1] ? 0 : 1;
    }

    void finish(std::size_t side)
    {
        done_.at(side) = true;
        const auto& chain = chains_.at(side);
        const auto& entry = entries_.at(side);
        if (!chain || !entry) return;
        if (const auto& read = chain->result(); !read) {
            faults_.at(side) = read.error().error();
        } else if (auto& inflation = inflations_.at(side)) {
            if (auto inflated = inflation->finish(); !inflated) faults_.at(side) = std::move(inflated.error().error);
            inflation.reset();
        }
    }

    std::array<std::optional<DatEntry>, 2> entries_;
    std::array<std::optional<BlockChains::ChainFollower>, 2> chains_;
    std::array<std::optional<StoredBytesCheck>, 2> inflations_;  // a compressed side's
    std::array<bool, 2> done_{};
    std::array<std::optional<DatError>, 2> faults_;
    bool compares_;
    bool differ_;
    std::array<std::size_t, 2> given_{};
    std::span<const std::byte> unmatched_;  // of the side that has given more
};

constexpr std::size_t checks_side_by_side = 8;  // what each thread keeps going at once

// The batch's files read on each thread that runs this: each keeps several going side by side, a block of
// each in turn, and takes the next of the batch as one ends.
class CheckWork {
public:
    explicit CheckWork(std::span<FileCheck* const> open) : open_(open) {}

    void run()
    {
        std::array<FileCheck*, checks_side_by_side> going{};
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
    std::span<FileCheck* const> open_;
    std::atomic<std::size_t> next_{0};
};

// A step of the merge, waiting for its turn to be handed on: files being read, or the fault that ends the
// comparison.
struct Pending {
    std::optional<FileCheck> check;
    std::optional<DatCompareError> fault;
};

// The two directories side by side: each step takes the lower id of the two, or both when they are equal.
// The contents of several files in both are compared side by side, a block of each in turn, so that
// memory is asked for several chains' blocks at once; what is found is handed on in id order all the same.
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
            read_files(batch);
            for (const auto& pending : batch) {
                if (auto handed = hand_on(pending); !handed) return std::unexpected(handed.error());
            }
        }
        comparison_.first_files = first_.files();
        comparison_.second_files = second_.files();
        return comparison_;
    }

private:
    // The merge's steps taken at a time, compared, and then handed on in order: the comparison's memory.
    static constexpr std::size_t batch_size = 2048;

    // The batch's files read, on every core when there are enough of them.
    static void read_files(std::vector<Pending>& batch)
    {
        std::vector<FileCheck*> open;
        for (auto& pending : batch) {
            if (pending.check) open.push_back(&*pending.check);
        }
        CheckWork work{open};
        const std::function<void()> run = [&work] { work.run(); };
        ThreadPool::shared().run(std::min(usable_cpus(), 1 + (open.size() / (2 * checks_side_by_side))), run);
    }

    // The merge's next step into the batch; false after the last, or after a fault.
    bool take_next(std::vector<Pending>& batch)
    {
        const auto& a = first_.entry();
        const auto& b = second_.entry();
        std::expected<void, DatCompareError> moved;
        if (a && b && a->id == b->id) {
            batch.emplace_back().check.emplace(first_, a, second_, b);
            moved = first_.advance();
            if (moved) moved = second_.advance();
        } else if (a && (!b || a->id < b->id)) {
            batch.emplace_back().check.emplace(first_, a, second_, std::nullopt);
            moved = first_.advance();
        } else if (b) {
            batch.emplace_back().check.emplace(first_, std::nullopt, second_, b);
            moved = second_.advance();
        } else {
            return false;
        }
        if (moved) return true;
        batch.emplace_back().fault = moved.error();
        return false;
    }

    // A step of the merge handed on in its turn: its difference to the caller, or its fault as the end.
    std::expected<void, DatCompareError> hand_on(const Pending& pending)
    {
        if (pending.fault) return std::unexpected(*pending.fault);
        if (!pending.check) return {};
        const auto outcome = pending.check->outcome();
        if (!outcome) return std::unexpected(outcome.error());
        if (const auto& difference = *outcome) {
            ++comparison_.differences;
            visit_(*difference);
        } else {
            ++comparison_.alike;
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
    const auto& a = DatArchiveInternals::of(first);
    const auto& b = DatArchiveInternals::of(second);
    try {
        auto compared = Merge{a, b, visit}.run();
        for (const auto* archive : {&a, &b}) {
            if (archive->file.cut_short())
                return std::unexpected(DatCompareError{archive == &a ? 0U : 1U, cut_short_error()});
        }
        return compared;
    } catch (const std::bad_alloc&) {
        return std::unexpected(DatCompareError{0, DatError::Io{std::make_error_code(std::errc::not_enough_memory)}});
    }
}

}  // namespace fernhollow
