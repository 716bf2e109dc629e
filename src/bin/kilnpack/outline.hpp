// The command as its definition declares it, read back for what describes the command outside its
// help (shell completion, the man page), so that none of those can drift from the help.
#pragma once

#include <fernhollow-tools/options.hpp>

#include <string>
#include <vector>

namespace kilnpack {

struct ArgumentOutline {
    std::vector<std::string> names;  // as written, short first: "-h", "--help"; none for a positional argument
    std::string value_name;          // "PROFILE"; empty for a flag
    std::string help;
    std::string default_value;                              // empty when there is none
    std::vector<fernhollow::ProfileValue> possible_values;  // when the values form a closed set
    bool many_values = false;                               // the positional argument takes every path
    bool ends_command = false;                              // --help, --version: nothing else is read

    bool positional() const { return names.empty(); }
    bool takes_value() const { return !value_name.empty(); }
};

// A variable of the environment that the command reads, and what it does.
struct EnvironmentOutline {
    std::string name;
    std::string meaning;
};

// A rule the command holds its input to, and the exit status it ends with when the rule is broken.
struct CheckOutline {
    std::string rule;
    int exit_status;
};

struct ExitStatusOutline {
    int code;
    std::string meaning;
};

// NOLINTBEGIN(readability-redundant-member-init): what a command may leave out
struct CommandOutline {
    std::string about;
    std::string version_line;                // "fernhollow-tools" and the project's version
    std::vector<ArgumentOutline> arguments;  // in the help's order: positional, options, help, version
    std::vector<EnvironmentOutline> environment{};
    std::vector<CheckOutline> checks{};  // in the order they are made
    std::vector<ExitStatusOutline> exit_statuses{};
};
// NOLINTEND(readability-redundant-member-init)

CommandOutline outline_command();

}  // namespace kilnpack
