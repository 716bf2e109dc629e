// What people are told when a command line does not match the command: every message of matching is
// written here, and nowhere else. Names of arguments come as the help shows them ("--profile <PROFILE>").
#pragma once

#include "bin/kilnpack/layer.hpp"

#include "bin/kilnpack/matching.hpp"
#include "cli/styled_text.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kilnpack {

// A value the argument cannot take, and why.
CliError invalid_value(std::string_view value, std::string_view argument, std::string_view reason);
// A value outside a closed set: the set, and the member it may have been meant as.
CliError invalid_choice(std::string_view value, std::string_view argument, std::span<const std::string_view> choices);
// An argument the command does not know; `options` are the names it may have been meant as.
CliError unknown_argument(std::string_view argument, std::span<const std::string_view> options);
CliError too_few_values(std::string_view argument, std::size_t least, std::size_t given);
CliError repeated_argument(std::string_view argument);
CliError missing_value(std::string_view argument);
CliError missing_argument(std::string_view argument);
// What the parser itself says where nothing above explains why it stopped: its own text, escaped.
CliError parser_refusal(std::string_view what);
// The first argument after the program's name that is not UTF-8, where it stops being UTF-8.
std::optional<CliError> find_argument_not_utf8(const std::vector<std::string>& args);

// "Usage: <program> <arguments>", as the help and every rejected command line show it.
fernhollow::cli::StyledText usage_text(std::string_view program, std::string_view arguments);

// Every rejected command line ends with the usage line.
CliError with_usage(const CliError& error, const fernhollow::cli::StyledText& usage);

// The name a usage line shows: the program as invoked (args[0]), without its directory or a Windows
// ".exe", escaped; "kilnpack" when it has none.
std::string invoked_name(const std::vector<std::string>& args);

}  // namespace kilnpack
