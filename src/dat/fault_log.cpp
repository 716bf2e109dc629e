/*
 * Collects faults from several threads under one mutex, then sorts, counts and caps them in a
 * single pass. add() appends in order of arrival; take() imposes the report's order before
 * choosing what to keep, and leaves the log empty.
 */
#include "dat/fault_log.hpp"

#include <algorithm>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace fernhollow {
namespace {

bool comes_before(const DatFault& a, const DatFault& b)
{
    // False sorts before true, so a fault without a file id precedes even one for file 0.
    return std::tuple{a.file_id.has_value(), a.file_id.value_or(0), a.offset, std::string_view{a.what}} <
           std::tuple{b.file_id.has_value(), b.file_id.value_or(0), b.offset, std::string_view{b.what}};
}

}  // namespace

void FaultLog::add(DatFault fault)
{
    const std::scoped_lock lock{mutex_};
    faults_.push_back(std::move(fault));
}

DatVerification FaultLog::take()
{
    const std::scoped_lock lock{mutex_};
    std::ranges::sort(faults_, comes_before);
    DatVerification result;
    std::unordered_set<std::uint32_t> damaged;  // by a fault of damage, kept or not
    std::unordered_set<std::uint32_t> named;    // by a fault kept
    const auto files = [](const DatFault& fault) { return std::array{fault.file_id, fault.other_file_id}; };
    for (auto& fault : faults_) {
        const bool damage = fault.kind == DatFaultKind::Damage;
        (damage ? result.damage : result.warnings)++;
        bool names_new_file = false;
        for (const auto& file : files(fault)) {
            if (!file) continue;
            if (damage) damaged.insert(*file);
            names_new_file = !named.contains(*file) || names_new_file;
        }
        // With kept_ at 1 and faults on files 5, 5 and 7, the first and third are kept and the
        // second is only counted.
        if (result.faults.size() < kept_ || names_new_file) {
            for (const auto& file : files(fault)) {
                if (file) named.insert(*file);
            }
            result.faults.push_back(std::move(fault));
        } else {
            ++result.faults_not_kept;
        }
    }
    result.damaged_files = damaged.size();
    // The kept faults were moved from, so what remains here must not be read again.
    faults_.clear();
    return result;
}

}  // namespace fernhollow
