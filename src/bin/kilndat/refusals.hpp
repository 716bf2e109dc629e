// What kilndat says of a command line it refuses, in its own words and about the word at fault: before the
// parser reads it, where kilndat says it better (no command, an option the subcommand lacks), and after the
// parser has refused it (an argument missing, a value missing or out of range, an argument more).
#pragma once

#include "bin/kilndat/layer.hpp"

#include "bin/kilndat/command.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kilndat {

// The refusal kilndat makes of the arguments after the program's name before the parser reads them, if any.
std::optional<ShownInstead> refused_before_parsing(const std::vector<std::string>& arguments);

// The parser's refusal (`parser_says`; `extra`: of an argument more than the subcommand takes) said as kilndat
// says the rest, from the words themselves.
ShownInstead refused_after_parsing(const std::vector<std::string>& arguments, const std::string& parser_says,
                                   bool extra);

// What a subcommand refuses that the parser cannot (its table row's refusal), said.
ShownInstead refused(const std::string& why);

}  // namespace kilndat
