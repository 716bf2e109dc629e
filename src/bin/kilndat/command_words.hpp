// The words of a command line after a subcommand's name, read once, as the parser reads them: each option with
// the value it was given (after '=', or else the next word, whatever it is: "--to -x" gives the folder "-x"),
// each positional argument, and after "--" every word a positional argument. What kilndat says of a command
// line, before the parser and after it, reads these.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "bin/kilndat/subcommands.hpp"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kilndat {

struct CommandWord {
    enum class Kind { Option, Positional };
    Kind kind;
    std::string word;                  // as given: "--to=out", "a.dat"
    std::string name;                  // an option's, without its value: "--to"
    const Argument* argument;          // an option's row of the table; nullptr for a name the subcommand lacks
    std::optional<std::string> value;  // an option's that takes one: nullopt when it was given none
};

std::vector<CommandWord> command_words(std::span<const std::string> words, const Subcommand& subcommand);

// Whether a word is an option's name (or an option and its value), not a value: it begins with '-' and is
// more than "-".
bool option_like(std::string_view word);

}  // namespace kilndat
