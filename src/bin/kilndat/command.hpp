// kilndat's command line read: the subcommand it chose and what its arguments filled, or what is shown
// instead.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "bin/kilndat/subcommands.hpp"
#include "cli/styled_text.hpp"

#include <expected>
#include <string>
#include <vector>

namespace kilndat {

// The subcommand a command line chose, and what its arguments filled.
struct Chosen {
    const Subcommand* subcommand;
    CommandLine line;
};

// What is shown instead of running a subcommand: the help or the version (exit 0), or why the command
// line was refused (exit 2).
struct ShownInstead {
    enum class Kind { Help, Version, Rejected };
    Kind kind;
    fernhollow::cli::StyledText text;
};

// The arguments after the program's name.
std::expected<Chosen, ShownInstead> parse_command_line(const std::vector<std::string>& arguments);

}  // namespace kilndat
