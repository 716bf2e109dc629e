// kilndat compare: the files two archives do not hold alike.
#include "bin/kilndat/archives.hpp"
#include "bin/kilndat/help_texts.hpp"
#include "bin/kilndat/output.hpp"
#include "bin/kilndat/subcommands.hpp"
#include "cli/messages.hpp"
#include "tools/counted.hpp"
#include "tools/hex.hpp"

#include <fernhollow-tools/dat_compare.hpp>
#include <fernhollow-tools/dat_types.hpp>

#include <array>
#include <map>
#include <string>

namespace kilndat {
namespace {

using fernhollow::DatDifferenceKind;
using fernhollow::cli::StyledText;
using fernhollow::cli::TextStyle;

constexpr std::size_t kinds_of_difference = 3;

// With both entries, the change is shown, as in "10 -> 12 bytes, iteration 1 -> 2"; with one, that
// entry's own figures, whichever side it is from.
std::string sizes(const std::optional<fernhollow::DatEntry>& first, const std::optional<fernhollow::DatEntry>& second)
{
    if (first && second) {
        return std::to_string(first->size) + " -> " + std::to_string(second->size) + " bytes, iteration " +
               std::to_string(first->iteration) + " -> " + std::to_string(second->iteration);
    }
    const auto entry = first.value_or(second.value_or(fernhollow::DatEntry{}));
    return std::to_string(entry.size) + " bytes, iteration " + std::to_string(entry.iteration);
}

// A side that lacks the file is written as null, so each JSON line has both "old" and "new".
std::string json_side(const std::optional<fernhollow::DatEntry>& entry)
{
    if (!entry) return "null";
    return R"({"stored":)" + std::to_string(entry->size) + R"(,"compressed":)" +
           (entry->compressed() ? "true" : "false") + R"(,"iteration":)" + std::to_string(entry->iteration) +
           R"(,"date":)" + json_string(iso_date(entry->date)) + "}";
}

// Indexed by the number of the difference's kind, as the counts in run_compare are. The summary
// there reads 0 as only in OLD, 1 as only in NEW and 2 as changed, so the order of the three must
// stay the same in all these places.
constexpr std::array<std::string_view, kinds_of_difference> marks{"-", "+", "~"};

}  // namespace

// The exit status carries the result, much as diff's does: Done when the archives are the same,
// Failed when they differ, Rejected when they could not be compared or the output could not be
// finished.
int run_compare(const CommandLine& args)
{
    constexpr int cannot = code(ExitStatus::Rejected);
    const auto first = open_archive(args.old_archive);
    if (!first) return cannot;
    const auto second = open_archive(args.new_archive);
    if (!second) return cannot;
    const auto kind = fernhollow::kind_of(first->header());
    const auto other_kind = fernhollow::kind_of(second->header());
    // One kind is used below to find the type of ids from both archives, which holds only when the
    // kinds are equal.
    if (kind != other_kind) {
        fernhollow::cli::tell(fernhollow::cli::error_line(
            StyledText{}
                .append("archives ")
                .append(TextStyle::Offending, quoted_archive_name(args.old_archive))
                .append(" and ")
                .append(TextStyle::Offending, quoted_archive_name(args.new_archive))
                .append(" are of different kinds (" + std::string{fernhollow::kind_name(kind)} + ", " +
                        std::string{fernhollow::kind_name(other_kind)} + "), and hold different files")));
        return cannot;
    }
    Output out;
    std::map<fernhollow::DatFileType, std::array<std::uint64_t, kinds_of_difference>> by_type;
    // Each difference is written as it is reported and not kept; only the counts by type stay in
    // memory for the summary.
    const auto compared = fernhollow::compare(*first, *second, [&](const fernhollow::DatDifference& difference) {
        const auto type = fernhollow::type_of(kind, difference.id());
        const auto which = static_cast<std::size_t>(difference.kind);
        // A type seen for the first time gets an array of zeros from the map, so no setup is
        // needed; at() throws on a kind beyond the three.
        ++by_type[type].at(which);
        if (args.json) {
            out << R"({"change":)" << json_string(marks.at(which)) << R"(,"id":)"
                << json_string(fernhollow::hex_id(difference.id())) << R"(,"type":)"
                << json_string(fernhollow::type_name(type)) << R"(,"old":)" << json_side(difference.first)
                << R"(,"new":)" << json_side(difference.second) << "}\n";
        } else {
            out << marks.at(which) << " " << fernhollow::hex_id(difference.id()) << "  " << fernhollow::type_name(type)
                << "  " << sizes(difference.first, difference.second) << "\n";
        }
    });
    // Comparison can fail after some differences were written, so the output is finished before
    // the error is told. The status is already settled as Rejected by then.
    if (!compared) {
        out.finish();
        // Archive 0 is the first one given to compare, which is OLD; another number means NEW.
        const auto& path = compared.error().archive == 0 ? args.old_archive : args.new_archive;
        fernhollow::cli::tell(fernhollow::cli::error_line(sentence_about_archive(path, compared.error().error)));
        return cannot;
    }
    // JSON output has no summary, which keeps it to one object a line. With no differences it is
    // empty, and the exit status alone says so.
    if (!args.json) {
        for (const auto& [type, counts] : by_type) {
            out << fernhollow::type_name(type) << ": " << std::to_string(counts[0]) << " only in OLD, "
                << std::to_string(counts[1]) << " only in NEW, " << std::to_string(counts[2]) << " changed\n";
        }
        out << (compared->same() ? std::string{"the same files with the same contents"}
                                 : fernhollow::counted(compared->differences, "difference", "differences"))
            << " (" << std::to_string(compared->first_files) << " files in OLD, "
            << std::to_string(compared->second_files) << " in NEW)\n";
    }
    // An output that could not be finished outranks the comparison, so a partial listing does not
    // end with Done or Failed.
    if (!out.finish()) return cannot;
    return code(compared->same() ? ExitStatus::Done : ExitStatus::Failed);
}

}  // namespace kilndat
