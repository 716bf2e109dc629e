// kilndat list: the files of an archive, a line each, in id order.
#include "bin/kilndat/archives.hpp"
#include "bin/kilndat/each_file.hpp"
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
    const auto& archive = opened->archive;
    Output out;
    Totals totals;
    const bool table = !args.ids && !args.json;
    bool headed = false;  // the table's header, written before its first line: none where nothing is listed
    // The directory walked as it is read, a line at a time: nothing is read of the files but a compressed
    // one's claim, and nothing gathered.
    const PassOver pass{.archive = archive,
                        .path = args.archive,
                        .selection = opened->selection,
                        .participle = "listed",
                        .reads = false,
                        .nothing_selected_is_fault = !opened->selection.everything(),
                        .threads = 1,
                        .out = &out};
    const auto end = each_selected_file(pass, [&](SelectedFile& file) -> std::expected<Finish, PassedOver> {
        const auto inflated = archive.contents_size(file.entry);
        if (!inflated) {
            return std::unexpected(PassedOver{sentence_about_archive(args.archive, inflated.error()),
                                              fernhollow::ends_reading(inflated.error())});
        }
        return [&, entry = file.entry, type = file.type, size = *inflated] {
            ++totals.files;
            totals.stored += entry.size;
            totals.inflated += size;
            totals.claimed = totals.claimed || entry.compressed();
            if (table && !std::exchange(headed, true)) out << table_header();
            out << listed(args, entry, fernhollow::type_name(type), size);
            return Finished::Done;
        };
    });
    if (table && (headed || (opened->selection.everything() && !end.faults))) out << totals_line(totals);
    const bool written = out.finish();
    return code(!end.faults && written ? ExitStatus::Done : ExitStatus::Failed);
}

}  // namespace kilndat
