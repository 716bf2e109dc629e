/*
 * Reads the words after a subcommand's name in one pass into options and positional arguments,
 * kept in the order given. The subcommand's own table decides whether an option without '=' takes
 * the following word as its value, so the same words can read differently under another
 * subcommand.
 */
#include "bin/kilndat/command_words.hpp"

#include <algorithm>

namespace kilndat {
namespace {

// The result points into the subcommand's arguments and is valid only as long as they are.
const Argument* option_of(const Subcommand& subcommand, std::string_view name)
{
    const auto found = std::ranges::find_if(subcommand.arguments, [&](const Argument& argument) {
        const auto names = names_of(argument.names);
        return is_option(argument) && std::ranges::find(names, name) != names.end();
    });
    return found == subcommand.arguments.end() ? nullptr : &*found;
}

}  // namespace

bool option_like(std::string_view word)
{
    return word.starts_with('-') && word != "-";
}

std::vector<CommandWord> command_words(std::span<const std::string> words, const Subcommand& subcommand)
{
    std::vector<CommandWord> read;
    bool options_ended = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const auto& word = words[i];
        if (!options_ended && word == "--") {
            options_ended = true;
            continue;
        }
        if (options_ended || !option_like(word)) {
            read.push_back({CommandWord::Kind::Positional, word, {}, nullptr, std::nullopt});
            continue;
        }
        const auto equals = word.find('=');
        // Without '=', equals is npos and substr keeps the whole word. "--to=out" gives the name
        // "--to" and the value "out"; "--to=" gives an empty value, which differs from nullopt.
        CommandWord option{CommandWord::Kind::Option, word, word.substr(0, equals), nullptr, std::nullopt};
        option.argument = option_of(subcommand, option.name);
        if (equals != std::string::npos) {
            option.value = word.substr(equals + 1);
        } else if (option.argument != nullptr && takes_value(*option.argument) && i + 1 < words.size()) {
            option.value = words[++i];  // whatever it is, as the parser takes it: "--to -x" writes into "-x"
        }
        read.push_back(std::move(option));
    }
    return read;
}

}  // namespace kilndat
