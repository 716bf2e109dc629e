// kilndat's command line: its subcommands, their arguments, and what a command line asks for.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "cli/styled_text.hpp"

#include <expected>
#include <string>
#include <variant>
#include <vector>

namespace kilndat {

struct InfoArgs {
    std::vector<std::string> archives;
};
struct ListArgs {
    std::string archive;
    std::vector<std::string> selection;
    bool ids = false;
    bool json = false;
};
struct VerifyArgs {
    std::vector<std::string> archives;
    bool quiet = false;
    unsigned jobs = 0;  // 0: one a core
};
struct CompareArgs {
    std::string old_archive, new_archive;
    bool json = false;
};
struct ExtractArgs {
    std::string archive;
    std::vector<std::string> selection;
    std::string to;  // empty with --stdout
    bool force = false;
    bool to_stdout = false;
};
using Args = std::variant<InfoArgs, ListArgs, VerifyArgs, CompareArgs, ExtractArgs>;

// What is shown instead of running a subcommand: the help or the version (exit 0), or why the command
// line was refused (exit 2).
struct Shown {
    enum class Kind { Help, Version, Rejected };
    Kind kind;
    fernhollow::cli::StyledText text;
};

// The arguments after the program's name.
std::expected<Args, Shown> parse_command_line(const std::vector<std::string>& arguments);

}  // namespace kilndat
