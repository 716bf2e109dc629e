// kilndat's subcommands, a row each: its name, what it does, its arguments and options, the notes its help
// ends with, what it refuses that the parser cannot, and what runs it. The command definition, the choice
// of what runs, the help, the manual and the completions all read this table: a new subcommand is a row
// and the function that runs it.
#pragma once

#include "bin/kilndat/layer.hpp"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kilndat {

// What the arguments of a command line filled: the chosen subcommand's own fields, the rest as they were.
struct CommandLine {
    std::string archive;                // list, show, extract, map: the one archive
    std::vector<std::string> archives;  // info, verify: every archive
    std::string old_archive, new_archive;
    std::vector<std::string> selection;
    std::string to;     // extract: a folder, empty with --stdout; map: the picture's file
    unsigned jobs = 0;  // 0: one a core
    bool ids = false;
    bool json = false;
    bool quiet = false;
    bool force = false;
    bool to_stdout = false;
    bool decode = false;
    std::vector<std::string> with;  // extract --decode: archives where what decoded files need is also looked for
};

// The field of CommandLine that an argument fills.
using Field = std::variant<bool CommandLine::*, unsigned CommandLine::*, std::string CommandLine::*,
                           std::vector<std::string> CommandLine::*>;

struct Argument {
    // An option's names ("-f,--force"), or a positional argument's, in capitals ("ARCHIVE").
    std::string_view names;
    std::string_view help;
    Field field;
    // What an option's value is called: "DIR", "N". Initialised, as the members after it are, so that a row
    // may leave them out.
    std::string_view value_name = {};  // NOLINT(readability-redundant-member-init)
    // What its values are: anything (a positional argument's: a file); a folder; a file; file ids, ranges and
    // type names; a number of threads.
    enum class Values { Any, Folder, File, Selection, Threads } values = Values::Any;
    bool required = false;
    std::string_view excludes = {};  // NOLINT(readability-redundant-member-init): an option not given with this one
};

struct Subcommand {
    std::string_view name;
    std::string_view summary;
    std::span<const Argument> arguments;
    std::string_view notes_heading;  // what its help ends with, before `notes`: "It checks in each archive:"
    std::span<const std::string_view> notes;
    std::array<std::string_view, 3> exit_statuses;  // what 0, 1 and 2 mean when it ends with them
    // What the command line asks that the parser cannot refuse, said before anything is opened; nullopt
    // when it may run.
    std::optional<std::string> (*refusal)(const CommandLine& line);
    int (*run)(const CommandLine& line);  // its exit status
};

// In the order the help lists them.
std::span<const Subcommand> subcommands();

// The subcommand of this name; nullptr for none.
const Subcommand* subcommand_named(std::string_view name);

// The program itself: its name, what it does, and the options it has beside each subcommand's.
inline constexpr std::string_view program_name = "kilndat";
inline constexpr std::string_view program_about =
    "Inspects, verifies, compares and extracts the client's DAT archives, and shows what their files hold";
struct ProgramOption {
    std::string_view names;
    std::string_view help;
};
inline constexpr ProgramOption help_option{"-h,--help", "Print this help message and exit"};
inline constexpr ProgramOption version_option{"-V,--version", "Display program version information and exit"};
// "kilndat (fernhollow-tools) 0.1.0".
std::string version_line();

// The threads an option of Values::Threads takes (verify --jobs): what its help, its check and its refusal say.
inline constexpr unsigned least_threads = 1;
inline constexpr unsigned most_threads = 1024;
// A number of threads as such an option takes it: least_threads to most_threads, in decimal digits.
std::optional<unsigned> threads_from(std::string_view text);

// An option's names one by one ("-f,--force" is "-f" and "--force"); a positional argument's name alone.
std::vector<std::string> names_of(std::string_view names);
bool is_option(const Argument& argument);
bool takes_value(const Argument& argument);
// Whether the argument takes any number of values (a positional argument of many, a repeatable option).
bool takes_many(const Argument& argument);
// The argument's help as the help and the manual show it (an option of threads says their range).
std::string help_of(const Argument& argument);

int run_info(const CommandLine& args);
int run_list(const CommandLine& args);
int run_verify(const CommandLine& args);
int run_compare(const CommandLine& args);
int run_extract(const CommandLine& args);
int run_show(const CommandLine& args);
int run_map(const CommandLine& args);

}  // namespace kilndat
