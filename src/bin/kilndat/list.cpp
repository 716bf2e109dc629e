// kilndat list: the files of an archive, a line each, in id order.
#include "bin/kilndat/archives.hpp"
#include "bin/kilndat/help_texts.hpp"
#include "bin/kilndat/output.hpp"
#include "bin/kilndat/subcommands.hpp"
#include "cli/messages.hpp"
#include "tools/counted.hpp"
#include "tools/escape.hpp"
#include "tools/hex.hpp"

#include <fernhollow-tools/dat_types.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

namespace kilndat {
namespace {

using fernhollow::cli::StyledText;

struct Totals {
    std::uint64_t files = 0, stored = 0, inflated = 0;
    bool claimed = false;  // an inflated size among them is what a compressed file's bytes claim, unchecked
};

// A compressed file's inflated size is what its stored bytes claim, read without inflating them: marked so.
constexpr std::string_view claimed_mark = "*";

std::string line(const fernhollow::DatEntry& entry, std::string_view type, std::uint64_t inflated)
{
    const auto shown = std::to_string(inflated) + std::string{entry.compressed() ? claimed_mark : " "};
    return fernhollow::hex_id(entry.id) + "  " + padded(std::string{type}, type_column_width(), false) + "  " +
           padded(std::to_string(entry.size), 10, true) + "  " + padded(shown, 11, true) + " " +
           padded(entry.compressed() ? "compressed" : "-", 10, false) + "  " +
           padded(std::to_string(entry.iteration), 9, true) + "  " + iso_date(entry.date) + "\n";
}

std::string json_line(const std::string& path, const fernhollow::DatEntry& entry, std::string_view type,
                      std::uint64_t inflated)
{
    return R"({"archive":)" + json_string(path) + R"(,"id":)" + json_string(fernhollow::hex_id(entry.id)) +
           R"(,"type":)" + json_string(type) + R"(,"stored":)" + std::to_string(entry.size) + R"(,"inflated":)" +
           std::to_string(inflated) + R"(,"inflated_claimed":)" + (entry.compressed() ? "true" : "false") +
           R"(,"compressed":)" + (entry.compressed() ? "true" : "false") + R"(,"iteration":)" +
           std::to_string(entry.iteration) + R"(,"date":)" + json_string(iso_date(entry.date)) + "}\n";
}

// The entry's line in the form asked for: its id alone, JSON, or the table's.
std::string listed(const CommandLine& args, const fernhollow::DatEntry& entry, std::string_view type,
                   std::uint64_t inflated)
{
    if (args.ids) return fernhollow::hex_id(entry.id) + "\n";
    if (args.json) return json_line(args.archive, entry, type, inflated);
    return line(entry, type, inflated);
}

std::string table_header()
{
    return padded("id", 10, false) + "  " + padded("type", type_column_width(), false) + "  " +
           padded("stored", 10, true) + "  " + padded("inflated", 10, true) + "  " + padded("compressed", 10, false) +
           "  " + padded("iteration", 9, true) + "  date\n";
}

std::string totals_line(const Totals& totals)
{
    const auto note = totals.claimed ? " (" + std::string{claimed_mark} +
                                           ": as a compressed file's bytes claim; verify inflates them)"
                                     : std::string{};
    return fernhollow::counted(totals.files, "file", "files") + ", " + fernhollow::counted_bytes(totals.stored) +
           " stored, " + fernhollow::counted_bytes(totals.inflated) + " inflated" + note + "\n";
}

}  // namespace

int run_list(const CommandLine& args)
{
    const auto opened = open_selected(args.archive, args.selection);
    if (!opened) return opened.error();
    const auto* archive = &opened->archive;
    const auto* selection = &opened->selection;
    const auto kind = fernhollow::kind_of(archive->header());
    Output out;
    Totals totals;
    bool damaged = false;
    bool ended = false;  // the archive cut short, or memory refused: nothing more is listed or told
    const auto tell_fault = [&](const fernhollow::DatError& error) {
        if (ended) return;
        out.flush();  // what was listed before the fault, before it is told
        fernhollow::cli::tell(fernhollow::cli::error_line(sentence_about_archive(args.archive, error)));
        damaged = true;
        ended = std::holds_alternative<fernhollow::DatError::Io>(error.value);
    };
    const bool table = !args.ids && !args.json;
    bool headed = false;  // the table's header, written before its first line: none where nothing is listed
    const auto walk = archive->for_each_entry(
        [&](const fernhollow::DatEntry& entry) {
            if (ended || !selection->selects(kind, entry.id)) return;
            const auto inflated = archive->contents_size(entry);
            if (!inflated) {
                tell_fault(inflated.error());
                return;
            }
            ++totals.files;
            totals.stored += entry.size;
            totals.inflated += *inflated;
            totals.claimed = totals.claimed || entry.compressed();
            if (table && !std::exchange(headed, true)) out << table_header();
            out << listed(args, entry, fernhollow::type_name(fernhollow::type_of(kind, entry.id)), *inflated);
        },
        // A damaged node may have held selected files; a damaged entry is told when it is selected.
        [&](const fernhollow::DatDirectoryFault& fault) {
            if (!fault.file_id || selection->selects(kind, *fault.file_id)) tell_fault(fault.error);
        });
    if (!walk) tell_fault(walk.error());
    if (table && (headed || (selection->everything() && !damaged))) out << totals_line(totals);
    const bool written = out.finish();
    if (damaged) return code(ExitStatus::Failed);
    if (totals.files == 0 && !selection->everything()) {
        fernhollow::cli::tell(fernhollow::cli::error_line(holds_nothing_selected(args.archive, *selection, kind)));
        return code(ExitStatus::Failed);
    }
    return code(written ? ExitStatus::Done : ExitStatus::Failed);
}

}  // namespace kilndat
