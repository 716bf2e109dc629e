// What the three shells' completion writers share: filling a script's template, quoting, and what is read
// of a command's outline for every shell. One file per shell writes its script (completion_bash.cpp,
// completion_zsh.cpp, completion_fish.cpp), each template beside the code that fills it.
#pragma once

#include "cli/layer.hpp"

#include "cli/outline.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow::cli::completion {

// Fills @NAME@ placeholders; a template is one readable script rather than many appends.
std::string fill(std::string text, const std::map<std::string_view, std::string>& values);

std::string joined(const std::vector<std::string>& words, std::string_view separator);

// bash and zsh: inside single quotes nothing is special but the quote itself.
std::string single_quoted(std::string_view text);

// A value, and its description after `separator` where it has one; both written by `write`.
template <typename Write>
std::string described(const fernhollow::ProfileValue& value, std::string_view separator, Write write)
{
    std::string item = write(value.name);
    if (value.description) item.append(separator).append(write(*value.description));
    return item;
}

// A program's or a command's name as the name of a shell function: "-" and "." become "_".
std::string shell_name(std::string name);

// The script's own function: _kilnpack, _kilndat.
std::string function_name(std::string_view program);

// The function that lists an argument's accepted values: _kilnpack_values_profile, _kilndat_values_selection.
std::string values_function(const std::string& prefix, const ArgumentOutline& argument);

std::vector<const ArgumentOutline*> positionals(const CommandOutline& command);

// The options, of the command and of each of its subcommands, that take a value, and those that end the
// command (--help, --version).
std::vector<std::string> valued_options(const CommandOutline& outline);
std::vector<std::string> ending_options(const CommandOutline& outline);

std::string without_last_newline(std::string text);

}  // namespace fernhollow::cli::completion
