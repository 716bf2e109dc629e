// A command as its definition declares it, read back for what describes the command outside its help
// (shell completion, the man page), so that none of those can drift from the help.
#pragma once

#include "cli/layer.hpp"

#include "cli/colour.hpp"

#include <fernhollow-tools/options.hpp>

#include <string>
#include <vector>

namespace fernhollow::cli {

struct ArgumentOutline {
    std::vector<std::string> names;  // as written, short first: "-h", "--help"; none for a positional argument
    std::string value_name;          // "PROFILE"; empty for a flag
    std::string help;
    std::string default_value;                              // empty when there is none
    std::vector<fernhollow::ProfileValue> possible_values;  // when the values form a closed set
    bool many_values = false;                               // the positional argument takes every path
    bool ends_command = false;                              // --help, --version: nothing else is read
    bool folder = false;    // the value names a folder; a positional argument without values names a file
    bool file = false;      // an option's value names a file
    bool optional = false;  // a positional argument that may be left out

    bool positional() const { return names.empty(); }
    bool takes_value() const { return !value_name.empty(); }
};

// A paragraph of the command's description, and the points it lists after it.
struct ParagraphOutline {
    std::string text;
    std::vector<std::string> points{};  // NOLINT(readability-redundant-member-init): a paragraph may list none
};

struct ExitStatusOutline {
    int code;
    std::string meaning;
};

struct ExampleOutline {
    std::string what;
    std::string command_line;
};

// NOLINTBEGIN(readability-redundant-member-init): what a command may leave out
struct CommandOutline {
    std::string about;
    std::string version_line;                        // "fernhollow-tools" and the project's version
    std::vector<ArgumentOutline> arguments;          // in the help's order: positional, options, help, version
    std::vector<EnvironmentVariable> environment{};  // the variables the command reads
    std::vector<ParagraphOutline> description{};
    std::vector<ExitStatusOutline> exit_statuses{};
    std::vector<ExampleOutline> examples{};
    std::string options_end_example{};  // a command line where "--" makes an argument that begins with "-" a path
    std::string name{};                 // a subcommand's
    std::vector<CommandOutline> subcommands{};
};
// NOLINTEND(readability-redundant-member-init)

}  // namespace fernhollow::cli
