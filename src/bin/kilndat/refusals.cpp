/*
 * Words the refusals of a command line, in two passes over the same arguments. The first, given
 * the arguments alone, finds a missing or unknown command and unknown options, and returns nullopt
 * where it has no objection. The second is given the parser's message too: it looks for a fault it
 * can word itself, and falls back on that message. Both split the words after the command with
 * command_words and compare them with the subcommand's own table of arguments, so a new row in
 * that table is covered by the same checks.
 */
#include "bin/kilndat/refusals.hpp"

#include "bin/kilndat/command_words.hpp"
#include "cli/suggest.hpp"
#include "tools/escape.hpp"

#include <algorithm>
#include <span>
#include <utility>

namespace kilndat {
namespace {

using fernhollow::cli::StyledText;
using fernhollow::cli::TextStyle;

// A refusal about a text the command line gave, quoted and marked.
ShownInstead refused_about(const std::string& before, const std::string& given, const std::string& after)
{
    // Only `given` is quoted here; `before` and `after` go in as they are, so callers pass words
    // of the program's own in them.
    return {ShownInstead::Kind::Rejected,
            StyledText{}.append(before).append(TextStyle::Offending, fernhollow::quoted_text(given)).append(after)};
}

// Names as a sentence lists them: "a, b or c" (`last` " or "), "a, b and c" (" and ").
std::string listed(const std::vector<std::string_view>& names, std::string_view last)
{
    std::string said;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Of three names the second gets ", " before it and the third `last`; one name gets
        // neither. No names give an empty text, which unexpected() takes as "no subcommand has
        // it".
        if (i > 0) said += i + 1 == names.size() ? last : ", ";
        said += names[i];
    }
    return said;
}

std::vector<std::string_view> command_list()
{
    std::vector<std::string_view> names;
    for (const auto& row : subcommands()) names.push_back(row.name);
    return names;
}

// No command named: the first argument, when it is none, and the command it may have meant.
ShownInstead no_command(const std::vector<std::string>& arguments)
{
    const auto commands = command_list();
    // A leading dash marks an option, so no similar command is looked for.
    if (arguments.empty() || arguments.front().starts_with("-")) {
        return refused(std::string{program_name} + " needs a command: " + listed(commands, " or "));
    }
    auto said = StyledText{}
                    .append(TextStyle::Offending, fernhollow::quoted_text(arguments.front()))
                    .append(" is no command of " + std::string{program_name} + ": " + listed(commands, " or "));
    if (const auto meant = fernhollow::cli::closest_match(arguments.front(), commands)) {
        said.append("\n\n  tip: a similar command exists: ").append(TextStyle::Suggestion, *meant);
    }
    return {ShownInstead::Kind::Rejected, said};
}

// The subcommands that have an option of this name: "extract", "list and show".
std::string subcommands_with(std::string_view option)
{
    std::vector<std::string_view> having;
    for (const auto& row : subcommands()) {
        // The option must be spelled exactly as one of the argument's names; positional arguments
        // do not count.
        const bool has = std::ranges::any_of(row.arguments, [&](const Argument& argument) {
            const auto names = names_of(argument.names);
            return is_option(argument) && std::ranges::find(names, option) != names.end();
        });
        if (has) having.push_back(row.name);
    }
    return listed(having, " and ");
}

// `unexpected argument "--jsn" found`, with the option it may have meant, the subcommands whose option it is,
// or how to pass it as a value.
ShownInstead unexpected(const std::string& word, const std::vector<std::string>& known, bool takes_values = true)
{
    // One tip at most is added, the first that applies: a similar option of this subcommand, then
    // the subcommands that have the option, then the "--" way to pass a value. With `takes_values`
    // false only the first is possible.
    auto said = StyledText{}
                    .append("unexpected argument ")
                    .append(TextStyle::Offending, fernhollow::quoted_text(word))
                    .append(" found");
    const std::vector<std::string_view> candidates(known.begin(), known.end());
    // "--jsn=1" is looked up as "--jsn"; with no "=" the whole word is the name.
    const auto name = word.substr(0, word.find('='));
    // "-5", "-old.dat": a value that begins with a dash, not an option mistyped.
    const auto bare = std::string_view{name}.substr(
        name.find_first_not_of('-') == std::string::npos ? name.size() : name.find_first_not_of('-'));
    // Dashes alone, a digit after them ("-5"), a dot or slash anywhere ("-old.dat") or a single
    // character after them ("-x"): for these no similar option is suggested.
    const bool value_like = bare.empty() || (bare.front() >= '0' && bare.front() <= '9') ||
                            bare.find_first_of("./\\") != std::string_view::npos || bare.size() == 1;
    const auto elsewhere = takes_values && name.starts_with("--") ? subcommands_with(name) : std::string{};
    if (const auto meant = value_like ? std::nullopt : fernhollow::cli::closest_match(name, candidates)) {
        said.append("\n\n  tip: a similar option exists: ").append(TextStyle::Suggestion, *meant);
    } else if (!elsewhere.empty()) {
        // `name` equals an option in the table here, letter for letter, so it goes in without
        // escape_text, unlike the value below.
        said.append("\n\n  tip: " + name + " is an option of " + elsewhere);
    } else if (takes_values) {
        const auto value = fernhollow::escape_text(word);
        said.append("\n\n  tip: to pass '" + value + "' as a value, use '-- " + value + "'");
    }
    return {ShownInstead::Kind::Rejected, said};
}

std::vector<std::string> option_names_of(const Subcommand& subcommand)
{
    // The help options are added by hand: without them refused_before_parsing would refuse a
    // "--help" that command_words ties to no argument.
    std::vector<std::string> known{"-h", "--help"};
    for (const auto& argument : subcommand.arguments) {
        if (!is_option(argument)) continue;
        for (auto& name : names_of(argument.names)) known.push_back(std::move(name));
    }
    return known;
}

// The argument's name as refusals show it: an option's last ("--jobs"), a positional argument's own.
std::string shown_name(const Argument& argument)
{
    // Needs at least one name in the argument's list.
    return names_of(argument.names).back();
}

// What is wrong with one argument of the subcommand, if anything the parser refuses is: missing, an option
// with no value or given twice, a number of threads out of range.
std::optional<ShownInstead> argument_fault(const Subcommand& subcommand, const Argument& argument,
                                           std::span<const CommandWord> words)
{
    auto name = shown_name(argument);
    std::vector<const CommandWord*> given;
    for (const auto& word : words) {
        // Matched by address: the words must have been split with this same subcommand's table,
        // and a copied Argument would match none of them.
        if (word.kind == CommandWord::Kind::Option && word.argument == &argument) given.push_back(&word);
    }
    if (argument.required) {
        bool missing = given.empty();
        if (!is_option(argument)) {  // a positional argument is given where enough positional words come before it
            // The pointer difference is the argument's index, so `argument` must be an element of
            // subcommand.arguments itself.
            const auto before =
                subcommand.arguments.first(static_cast<std::size_t>(&argument - subcommand.arguments.data()));
            const auto place = std::ranges::count_if(before, [](const Argument& each) { return !is_option(each); });
            const auto positional = std::ranges::count(words, CommandWord::Kind::Positional, &CommandWord::kind);
            // The second positional argument has one before it, so `place` is 1: one positional
            // word leaves it missing (1 <= 1), two do not.
            missing = positional <= place;
        }
        if (missing) {
            auto help = std::string{argument.help};
            // The help text goes on in the middle of a sentence, so its first letter is made
            // small: "Files" becomes "files". Only A to Z are changed.
            if (!help.empty() && help.front() >= 'A' && help.front() <= 'Z') {
                help.front() = static_cast<char>(help.front() - 'A' + 'a');
            }
            return refused(std::string{subcommand.name} + " needs " + name + ", " + help);
        }
    }
    // What follows concerns values, so positional arguments and options that take none are done
    // here; such an option given twice is not refused.
    if (!is_option(argument) || !takes_value(argument)) return std::nullopt;
    // Made before the refusals below, which append to `name` in place.
    auto with_value = name;
    with_value.append(" <").append(argument.value_name).append(">");
    // No value and an empty one are refused alike. An option not given at all passes, as `given`
    // is then empty.
    if (std::ranges::any_of(given, [](const CommandWord* word) { return word->value.value_or("").empty(); })) {
        return refused(name.append(" needs a value: ").append(with_value));
    }
    if (given.size() > 1 && !takes_many(argument)) {
        return refused(name.append(" is given ")
                           .append(std::to_string(given.size()))
                           .append(" times, and takes one ")
                           .append(argument.value_name));
    }
    // Unless the argument takes many, at most one is given by now.
    const auto first = given.empty() ? std::string{} : given.front()->value.value_or("");
    if (argument.values == Argument::Values::Threads && !given.empty() && !threads_from(first)) {
        return refused_about("invalid value ", first,
                             " for '" + with_value + "': a number of threads from " + std::to_string(least_threads) +
                                 " to " + std::to_string(most_threads));
    }
    return std::nullopt;
}

// Two options given that exclude each other.
std::optional<ShownInstead> excluded_pair(const Subcommand& subcommand, std::span<const CommandWord> words)
{
    // Looks for any spelling of the option among the words. It goes by name and not by address,
    // because `excludes` holds names and not an Argument.
    const auto given = [&](std::string_view names) {
        const auto each = names_of(names);
        return std::ranges::any_of(words, [&](const CommandWord& word) {
            return word.kind == CommandWord::Kind::Option && std::ranges::find(each, word.name) != each.end();
        });
    };
    for (const auto& argument : subcommand.arguments) {
        // It is enough that one of the two rows names the other. Where both do, the first in the
        // table words the refusal.
        if (argument.excludes.empty() || !given(argument.names) || !given(argument.excludes)) continue;
        auto said = shown_name(argument);
        said.append(" and ").append(argument.excludes).append(" are not given together: ");
        return refused(said.append(subcommand.name).append(" takes one or the other"));
    }
    return std::nullopt;
}

// An argument more than the subcommand takes.
std::optional<ShownInstead> extra_argument(const Subcommand& subcommand, std::span<const CommandWord> words)
{
    std::string takes;
    std::size_t count = 0;
    for (const auto& argument : subcommand.arguments) {
        if (is_option(argument)) continue;
        // `count` picks the separator and ends as the number of positional arguments the
        // subcommand takes.
        takes.append(count++ == 0 ? "" : " and ").append(argument.names);
    }
    std::vector<std::string> given;
    for (const auto& word : words) {
        if (word.kind == CommandWord::Kind::Positional) given.push_back(word.word);
    }
    if (given.size() <= count) return std::nullopt;
    // Indexes start at 0, so the word at `count` is the first too many: where one is taken and two
    // are given, at(1) is the second. The check above keeps at() from throwing.
    return refused_about(std::string{subcommand.name} + " takes " + takes + ", and ", given.at(count),
                         " is one argument more");
}

}  // namespace

ShownInstead refused(const std::string& why)
{
    // The whole text is escaped, since it may be the parser's message or hold other text not
    // written here.
    return {ShownInstead::Kind::Rejected, StyledText{}.append(fernhollow::escape_text(why))};
}

std::optional<ShownInstead> refused_before_parsing(const std::vector<std::string>& arguments)
{
    const std::vector<std::string> top_options{"-h", "--help", "-V", "--version"};
    if (arguments.empty()) return no_command(arguments);
    const auto& first = arguments.front();
    // Answered before the lookup of commands, which would offer the closest command name in place
    // of this tip.
    if (first == "help") {
        return ShownInstead{
            ShownInstead::Kind::Rejected,
            StyledText{}
                .append(TextStyle::Offending, "\"help\"")
                .append(" is no command of " + std::string{program_name} + ": " + listed(command_list(), " or "))
                .append("\n\n  tip: kilndat --help shows the help, and kilndat COMMAND --help a "
                        "command's")};
    }
    if (first.starts_with('-')) {
        // Nullopt is no objection: these options stand without a command.
        if (std::ranges::find(top_options, first) != top_options.end()) return std::nullopt;
        // No command is chosen yet, so the tips about other subcommands and about values are
        // turned off.
        return unexpected(first, top_options, false);
    }
    const auto* chosen = subcommand_named(first);
    if (chosen == nullptr) return no_command(arguments);
    const auto known = option_names_of(*chosen);
    for (const auto& word : command_words(std::span{arguments}.subspan(1), *chosen)) {
        // Positional words and options tied to an argument pass; the rest must be among the known
        // names, and the first that is not ends the search.
        if (word.kind != CommandWord::Kind::Option || word.argument != nullptr) continue;
        if (std::ranges::find(known, word.name) == known.end()) return unexpected(word.word, known);
    }
    return std::nullopt;
}

ShownInstead refused_after_parsing(const std::vector<std::string>& arguments, const std::string& parser_says,
                                   bool extra)
{
    const auto* chosen = arguments.empty() ? nullptr : subcommand_named(arguments.front());
    if (chosen == nullptr) return no_command(arguments);
    const auto words = command_words(std::span{arguments}.subspan(1), *chosen);
    // Goes in the order of the table, not of the command line: with two faults, the one whose
    // argument stands first in the table is told.
    for (const auto& argument : chosen->arguments) {
        if (auto fault = argument_fault(*chosen, argument, words)) return std::move(*fault);
    }
    // Looked for only once each argument is in order by itself.
    if (auto pair = excluded_pair(*chosen, words)) return std::move(*pair);
    // Surplus words are looked for only where the caller says there are some; if none is found,
    // the parser's message is used.
    if (extra) {
        if (auto more = extra_argument(*chosen, words)) return std::move(*more);
    }
    return refused(parser_says);
}

}  // namespace kilndat
