/*
 * Holds the table of subcommands, each row tying a name and its texts to an array of arguments, an
 * optional refusal and the function that runs it, and the helpers that read such rows. An argument
 * points at the CommandLine member it fills, and that member's type decides whether it is a flag,
 * takes one value or takes many. The refusals judge a filled CommandLine by rules that span
 * several options or look into a value. Rows refer to the arrays and texts above them rather than
 * copying them.
 */
#include "bin/kilndat/subcommands.hpp"

#include "bin/kilndat/help_texts.hpp"
#include "cli/platform.hpp"
#include "tools/path_text.hpp"
#include "tools/version.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <system_error>

namespace kilndat {
namespace {

using Values = Argument::Values;

// The clause that begins with "; none" has to stay last and keep those words: the text below is
// cut there, and if they were not found, rfind would give npos and the whole text would be kept.
constexpr std::string_view selection_help =
    "Ids (0x06001234), ranges of ids (0x06000000-0x06FFFFFF) and type names (Texture, in any case; man kilndat "
    "lists them); none: every file";
// Where a selection must be given, "none" selects nothing: the same words without their last clause.
constexpr std::string_view required_selection_help = selection_help.substr(0, selection_help.rfind("; none"));
// Status 2 for info, verify and map, which take no selection; the rows that take one, and compare,
// word their own.
constexpr std::string_view command_line_refused = "The command line was refused.";

// Members are filled by position: names, help, field, value name, values, required, excludes. The
// {} holds the place of the value name, which a positional argument does without, so that the
// later members can be given.
constexpr std::array info_arguments{
    Argument{"ARCHIVE", "The archives to describe", &CommandLine::archives, {}, Values::Any, true},
};

// The exclusion of --ids and --json is written on one of the pair only, as it is for --to and
// --stdout of extract.
constexpr std::array list_arguments{
    Argument{"ARCHIVE", "The archive", &CommandLine::archive, {}, Values::Any, true},
    Argument{"SELECTION", selection_help, &CommandLine::selection, {}, Values::Selection},
    Argument{"--ids", "Only the ids, one a line, for scripts", &CommandLine::ids, {}, Values::Any, false, "--json"},
    Argument{"--json", "One JSON object per file (JSON Lines), the archive's path in each", &CommandLine::json},
};

// Unlike list and extract, show marks its selection as required, hence the help text without the
// clause on giving none.
constexpr std::array show_arguments{
    Argument{"ARCHIVE", "The archive", &CommandLine::archive, {}, Values::Any, true},
    Argument{"SELECTION", required_selection_help, &CommandLine::selection, {}, Values::Selection, true},
    Argument{"--json", "One JSON object per file (JSON Lines), the archive's path in each", &CommandLine::json},
};

// Required makes --to be given, not be sensible: an empty value or one that names a folder is left
// to map_refusal.
constexpr std::array map_arguments{
    Argument{
        "CELL_ARCHIVE", "The cell archive whose landblocks are drawn", &CommandLine::archive, {}, Values::Any, true},
    Argument{"--to", "The PNG file to write the map into", &CommandLine::to, "FILE", Values::File, true},
    Argument{"-f,--force", "Replace the file if it exists (a link there is replaced, never written through)",
             &CommandLine::force},
};

// Without --jobs the field keeps its 0, which stands for one thread a core although 0 is below
// what the option accepts. The range is missing from the help here because help_of adds it.
constexpr std::array verify_arguments{
    Argument{"ARCHIVE", "The archives to verify", &CommandLine::archives, {}, Values::Any, true},
    Argument{"-q,--quiet", "No progress line on a terminal", &CommandLine::quiet},
    Argument{"-j,--jobs", "Threads that walk and read", &CommandLine::jobs, "N", Values::Threads},
};

// Two single fields rather than one list keep the old and the new archive apart, as the order
// decides which is compared from.
constexpr std::array compare_arguments{
    Argument{"OLD", "The archive compared from", &CommandLine::old_archive, {}, Values::Any, true},
    Argument{"NEW", "The archive compared to", &CommandLine::new_archive, {}, Values::Any, true},
    Argument{"--json", "One JSON object per difference (JSON Lines)", &CommandLine::json},
};

// Neither --to nor --stdout is marked required, since either will do; extract_refusal sees to it
// that one is there. --with fills a list, which is what makes it repeatable.
constexpr std::array extract_arguments{
    Argument{"ARCHIVE", "The archive", &CommandLine::archive, {}, Values::Any, true},
    Argument{"SELECTION", selection_help, &CommandLine::selection, {}, Values::Selection},
    Argument{
        "--to",
        "The folder to write DIR/<Type>/<id>.bin (with --decode also .png, .jpg, .wav, .mp3, .glb) into, made when "
        "missing; no link below it is followed",
        &CommandLine::to, "DIR", Values::Folder, false, "--stdout"},
    Argument{"--stdout", "The one selected file's bytes on standard output, which may not be a terminal",
             &CommandLine::to_stdout},
    Argument{"-f,--force", "Replace files that exist (a link there is replaced, never written through)",
             &CommandLine::force},
    Argument{"--decode",
             "Textures as PNG pictures (JPEG ones as .jpg), sounds as WAV files (MP3 ones as .mp3), models and rooms "
             "as glTF binary files (.glb)",
             &CommandLine::decode},
    Argument{"--with",
             "With --decode, an archive where what the files need is also looked for (repeatable): the portal "
             "archive, for a high-resolution archive's textures and a cell archive's rooms",
             &CommandLine::with, "ARCHIVE", Values::File},
};

// Where extract writes: a folder, or standard output, which a terminal cannot be.
std::optional<std::string> extract_refusal(const CommandLine& line)
{
    // An empty --to counts as none given, because the field is empty in both cases.
    if (line.to.empty() && !line.to_stdout) {
        return "extract writes to a folder (--to DIR) or to standard output (--stdout)";
    }
    if (line.to_stdout && line.force) return "--force writes no file with --stdout";
    if (!line.with.empty() && !line.decode) {
        return "--with gives archives of what decoded files need, which only --decode reads";
    }
    // Asked last, so that a contradiction among the options is told the same way wherever the
    // output goes.
    if (line.to_stdout && fernhollow::cli::platform::is_terminal(fernhollow::cli::platform::Stream::Output)) {
        return "--stdout writes a file's bytes, which a terminal does not show; send them to a file or a pipe";
    }
    return std::nullopt;
}

// Where map writes: a file named, which an empty --to is not, nor one that names a folder ("new/", "..").
std::optional<std::string> map_refusal(const CommandLine& line)
{
    if (line.to.empty()) return "map writes its picture into a file: --to FILE.png";
    // The path is judged by its text, without a look at the disk: "maps/world.png" gives
    // "world.png", "new/" gives an empty name, and ".." gives itself.
    const auto file = fernhollow::path_from_utf8(line.to).filename();
    if (file.empty() || file == "." || file == "..") {
        return "map writes its picture into a file, and --to names a folder: --to FILE.png";
    }
    return std::nullopt;
}

// The count is part of the type: a row too many does not compile, while a count too high would add
// a row with an empty name and no function to run. The three status texts stand in the order 0, 1,
// 2. A nullptr before the run function means there is no refusal to ask, so it has to be tested
// before it is called.
const std::array<Subcommand, 7> table{{
    {"info",
     "What each archive is: its kind, sizes, build, iteration and files by type",
     info_arguments,
     {},
     {},
     {"Every archive was read whole.",
      "An archive cannot be read or was cut short, or a part of its directory or its iteration record is damaged "
      "(each named on standard error, the rest described).",
      command_line_refused},
     nullptr,
     run_info},
    {"list",
     "One line per file of the archive, in id order, and a line of totals",
     list_arguments,
     {},
     {},
     {"The files were listed.",
      "The archive cannot be read or was cut short, a part of its directory is damaged (named, the rest listed), or "
      "it holds no file the selection names.",
      "The command line or its selection was refused."},
     nullptr,
     run_list},
    {"show",
     "What each selected file holds: a texture's size and format, a sound's, a palette's colours, a landblock's "
     "heights",
     show_arguments,
     {},
     {},
     {"Every selected file was shown.",
      "The archive cannot be read or was cut short, a selected file or a part of its directory is damaged (each "
      "named, the rest shown), or it holds no file the selection names.",
      "The command line or its selection was refused."},
     nullptr,
     run_show},
    {"verify",
     "Every fault of each archive: its directory, every file, the free list, every block",
     verify_arguments,
     "It checks in each archive:",
     verify_checks,
     {"Every archive is sound (warnings allowed).", "An archive cannot be read, was cut short, or is damaged.",
      command_line_refused},
     nullptr,
     run_verify},
    {"compare",
     "The files that two archives do not hold alike",
     compare_arguments,
     {},
     {},
     {"The two hold the same files with the same contents.",
      "They differ: a line for each file they do not hold alike.",
      "They cannot be compared (an archive, or a file of either, cannot be read, or they are of different kinds), "
      "or the command line was refused."},
     nullptr,
     run_compare},
    {"extract",
     "The selected files' contents, inflated, as files of their own",
     extract_arguments,
     "It writes:",
     extract_rules,
     {"Every selected file was written.",
      "A selected file could not be extracted (damaged, or sharing blocks with another record; the rest written), a "
      "folder could not be made or written into, or the archive cannot be read.",
      "The command line or its selection was refused."},
     extract_refusal,
     run_extract},
    {"map",
     "The world as one picture from a cell archive's landblocks: what it holds and what it misses",
     map_arguments,
     "It draws:",
     map_rules,
     {"Every landblock was drawn and the picture written.",
      "The archive cannot be read or is not a cell archive, a landblock is damaged (named; the picture is still "
      "written), or the picture could not be written.",
      command_line_refused},
     map_refusal,
     run_map},
}};

}  // namespace

std::span<const Subcommand> subcommands()
{
    return table;
}

const Subcommand* subcommand_named(std::string_view name)
{
    // The match is exact, case included: "verify" is found, "Verify" is not. The pointer leads
    // into the table, so nobody has to free it.
    const auto* found = std::ranges::find(table, name, &Subcommand::name);
    return found == table.end() ? nullptr : found;
}

std::string version_line()
{
    return std::string{program_name} + " (" + std::string{fernhollow::package_name} + ") " +
           std::string{fernhollow::package_version};
}

std::optional<unsigned> threads_from(std::string_view text)
{
    unsigned value = 0;
    // from_chars takes no leading space or sign and reports a number too large for unsigned as a
    // fault. It stops quietly at the first character that is no digit, so "12x" would pass as 12
    // were the end not compared. "0" and "1025" parse but fall to the range.
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (fault != std::errc{} || end != text.data() + text.size() || value < least_threads || value > most_threads) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string> names_of(std::string_view names)
{
    std::vector<std::string> split;
    // "-f,--force" has its comma at 2, giving "-f" and a restart at 3; no further comma is found,
    // so the end, 10, stands in, "--force" is taken, and 11 ends the loop. With <=, an empty text
    // still gives one empty name.
    for (std::size_t at = 0; at <= names.size();) {
        const auto comma = std::min(names.find(',', at), names.size());
        split.emplace_back(names.substr(at, comma - at));
        at = comma + 1;
    }
    return split;
}

bool is_option(const Argument& argument)
{
    return argument.names.starts_with('-');
}

bool takes_value(const Argument& argument)
{
    // A flag is told by its bool field; a positional argument fills a string or a list and so
    // counts as taking a value.
    return !std::holds_alternative<bool CommandLine::*>(argument.field);
}

bool takes_many(const Argument& argument)
{
    return std::holds_alternative<std::vector<std::string> CommandLine::*>(argument.field);
}

std::string help_of(const Argument& argument)
{
    std::string help{argument.help};
    // The range comes from the constants that threads_from checks against, so help and check
    // cannot drift apart: "Threads that walk and read, 1 to 1024 [default: one per CPU it may
    // use]".
    if (argument.values == Values::Threads) {
        help += ", " + std::to_string(least_threads) + " to " + std::to_string(most_threads) +
                " [default: one per CPU it may use]";
    }
    return help;
}

}  // namespace kilndat
