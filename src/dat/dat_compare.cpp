#include <fernhollow-tools/dat_compare.hpp>

#include "block_chain.hpp"
#include "dat_archive_internals.hpp"
#include "dat_directory.hpp"

#include <algorithm>
#include <array>
#include <new>
#include <span>
#include <system_error>
#include <vector>

namespace fernhollow {
namespace {

using Storage = DatArchiveInternals::Storage;

// One side of the comparison: its directory, a step ahead, and room for a file's stored bytes.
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

    const std::optional<DatEntry>& entry() const { return entry_; }
    std::uint64_t files() const { return files_; }

    // A file's stored bytes, as its chain holds them.
    std::expected<std::span<const std::byte>, DatCompareError> stored(const DatEntry& entry)
    {
        const auto& chains = archive_.chains;
        const RecordName file{RecordName::Kind::File, entry.id};
        bytes_.clear();
        auto read = chains.check_size(entry.size, file);
        if (read) {
            bytes_.reserve(entry.size);
            read = chains.read(entry.offset, entry.size, file, [this](std::span<const std::byte> piece) {
                bytes_.insert(bytes_.end(), piece.begin(), piece.end());
            });
        }
        if (!read) return std::unexpected(DatCompareError{index_, std::move(read.error())});
        return bytes_;
    }

private:
    const Storage& archive_;
    std::size_t index_;
    DirectoryCursor cursor_;
    std::optional<DatEntry> entry_;
    std::uint64_t files_ = 0;
    std::vector<std::byte> bytes_;
};

// The two directories side by side: each step takes the lower id of the two, or both when they are equal.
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
        for (;;) {
            const auto& a = first_.entry();
            const auto& b = second_.entry();
            std::expected<void, DatCompareError> step;
            if (a && b && a->id == b->id) {
                step = both(*a, *b);
            } else if (a && (!b || a->id < b->id)) {
                differ({DatDifferenceKind::OnlyInFirst, a, std::nullopt});
                step = first_.advance();
            } else if (b) {
                differ({DatDifferenceKind::OnlyInSecond, std::nullopt, b});
                step = second_.advance();
            } else {
                break;
            }
            if (!step) return std::unexpected(step.error());
        }
        comparison_.first_files = first_.files();
        comparison_.second_files = second_.files();
        return comparison_;
    }

private:
    void differ(const DatDifference& difference)
    {
        ++comparison_.differences;
        visit_(difference);
    }

    std::expected<void, DatCompareError> both(const DatEntry& a, const DatEntry& b)
    {
        const auto same = alike(a, b);
        if (!same) return std::unexpected(same.error());
        if (*same) {
            ++comparison_.alike;
        } else {
            differ({DatDifferenceKind::Changed, a, b});
        }
        if (auto moved = first_.advance(); !moved) return moved;
        return second_.advance();
    }

    std::expected<bool, DatCompareError> alike(const DatEntry& a, const DatEntry& b)
    {
        if (a.size != b.size || a.compressed() != b.compressed()) return false;
        const auto left = first_.stored(a);
        if (!left) return std::unexpected(left.error());
        const auto right = second_.stored(b);
        if (!right) return std::unexpected(right.error());
        return std::ranges::equal(*left, *right);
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
