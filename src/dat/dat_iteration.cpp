/*
 * Decodes an archive's record of applied iterations and works out which are present and which are
 * missing. decode_iteration reads a count, then pairs of run length and start until the runs add
 * up to it, refusing runs that are empty, out of range or overlapping. coverage_of sorts a copy of
 * the runs and joins those that touch; it checks nothing itself, so it relies on what
 * decode_iteration has refused. last_retail_iteration is a separate lookup by kind.
 */
#include "dat/dat_iteration.hpp"

#include "tools/record_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>

namespace fernhollow {
namespace {

std::unexpected<DatError> damaged(const std::string& what)
{
    return std::unexpected(DatError{DatError::Corruption{"the iteration record " + what}});
}

// A record that ends before its layout does: damage of a whole file, not a truncated one.
std::unexpected<DatError> too_short(const BinaryReadError& error)
{
    return std::unexpected(DatError{DatError::Corruption{error.message}});
}

constexpr std::int64_t last_iteration = std::numeric_limits<std::int32_t>::max();

}  // namespace

std::expected<DatIteration, DatError> decode_iteration(std::span<const std::byte> record)
{
    RecordReader in{record, "the iteration record"};
    const auto number = in.i32("iteration count");
    if (!number) return too_short(number.error());
    // A count of 0 is allowed: the loop is skipped, no runs are kept and `complete` comes out
    // true, as all_of over nothing is.
    if (*number < 0) return damaged("counts " + std::to_string(*number) + " iterations, fewer than none");
    DatIteration iteration{*number, false, {}};
    std::int64_t applied = 0;
    // Each pair takes 8 bytes of the record and one iteration or more of the count: the loop ends with either.
    while (applied < *number) {
        const auto pair = "run " + std::to_string(iteration.runs.size() + 1);
        const auto run = in.i32(pair);
        if (!run) return too_short(run.error());
        const auto start = in.i32("start of " + pair);
        if (!start) return too_short(start.error());
        // The length is stored negated: -5 with a start of 3 means 5 iterations, 3 to 7. Widening
        // comes before the negation because the lowest 32-bit value has no 32-bit positive.
        const std::int64_t length = -std::int64_t{*run};
        const std::int64_t last = std::int64_t{*start} + length - 1;
        if (length < 1) return damaged("gives " + pair + " as " + std::to_string(*run) + ", not below 0");
        if (*start < 1) return damaged("starts " + pair + " at iteration " + std::to_string(*start) + ", below 1");
        if (last > last_iteration) return damaged("runs " + pair + " past iteration " + std::to_string(last_iteration));
        applied += length;
        if (applied > *number) {
            return damaged("holds " + std::to_string(applied) + " iterations by the end of " + pair +
                           ", more than its count of " + std::to_string(*number));
        }
        iteration.runs.push_back({*start, static_cast<std::int32_t>(last)});
    }
    // A copy is sorted so that the runs returned keep the record's order. Once sorted by start,
    // any overlap shows up between neighbours.
    auto sorted = iteration.runs;
    std::ranges::sort(sorted, {}, &DatIterationRun::first);
    const auto overlap = std::ranges::adjacent_find(
        sorted, [](const DatIterationRun& a, const DatIterationRun& b) { return b.first <= a.last; });
    if (overlap != sorted.end()) {
        return damaged("gives iteration " + std::to_string(std::next(overlap)->first) + " in two runs");
    }
    // Runs that do not overlap and add up to N are 1 to N exactly when none goes past N.
    iteration.complete = std::ranges::all_of(sorted, [&](const DatIterationRun& r) { return r.last <= *number; });
    return iteration;
}

// Runs 5-6, 1-2 and 3-3 give applied 1-3 and 5-6 and missing 4-4. Iterations after the last run
// are not reported, as the count is not consulted.
DatIterationCoverage coverage_of(const DatIteration& iteration)
{
    auto runs = iteration.runs;
    std::ranges::sort(runs, {}, &DatIterationRun::first);
    DatIterationCoverage coverage;
    std::int64_t next = 1;  // the first iteration not yet accounted for
    for (const auto& run : runs) {
        if (run.first > next) coverage.missing.push_back({static_cast<std::int32_t>(next), run.first - 1});
        if (!coverage.applied.empty() && run.first == next) {
            coverage.applied.back().last = run.last;
        } else {
            coverage.applied.push_back(run);
        }
        // Held in 64 bits because a run may end at the largest 32-bit value, and one past it would
        // overflow.
        next = std::int64_t{run.last} + 1;
    }
    return coverage;
}

std::optional<std::int32_t> last_retail_iteration(DatKind kind)
{
    switch (kind) {
    case DatKind::Portal: return 2072;
    case DatKind::HighRes: return 497;
    case DatKind::Cell: return 982;
    case DatKind::Local: return 994;
    case DatKind::Unknown: break;
    }
    return std::nullopt;
}

}  // namespace fernhollow
