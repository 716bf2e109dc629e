/*
 * Turns a command outline and a program name into the strings and lists that a completion script
 * is assembled from. The zsh writer passes the result of function_name on as the prefix of
 * values_function, quotes its specs with single_quoted, and hands the finished blocks to fill.
 * Nothing here keeps state between calls.
 */
#include "cli/completion_parts.hpp"

#include <algorithm>

namespace fernhollow::cli::completion {
namespace {

// The names of the options, in the command and in each of its subcommands, that `wanted` picks.
template <typename Wanted>
std::vector<std::string> option_names(const CommandOutline& outline, Wanted wanted)
{
    // Names stay in the order they are first met, and one that several subcommands repeat, such as
    // --help, is listed once. Only one level of subcommands is visited.
    std::vector<std::string> names;
    const auto add = [&](const CommandOutline& command) {
        for (const auto& argument : command.arguments) {
            if (argument.positional() || !wanted(argument)) continue;
            for (const auto& name : argument.names) {
                if (std::ranges::find(names, name) == names.end()) names.push_back(name);
            }
        }
    };
    add(outline);
    for (const auto& command : outline.subcommands) add(command);
    return names;
}

}  // namespace

std::string fill(std::string text, const std::map<std::string_view, std::string>& values)
{
    for (const auto& [name, value] : values) {
        const std::string placeholder = "@" + std::string{name} + "@";
        // The search resumes after the inserted value, so a value that holds its own placeholder
        // cannot make this loop forever.
        for (auto at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + value.size())) {
            text.replace(at, placeholder.size(), value);
        }
    }
    return text;
}

std::string joined(const std::vector<std::string>& words, std::string_view separator)
{
    std::string out;
    for (const auto& word : words) out += (out.empty() ? "" : std::string{separator}) + word;
    return out;
}

std::string single_quoted(std::string_view text)
{
    std::string out = "'";
    // A quote closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    for (const char c : text) out += c == '\'' ? std::string{"'\\''"} : std::string(1, c);
    return out + "'";
}

std::string shell_name(std::string name)
{
    std::ranges::replace_if(name, [](char c) { return c == '-' || c == '.'; }, '_');
    return name;
}

std::string function_name(std::string_view program)
{
    return shell_name("_" + std::string{program});
}

std::string values_function(const std::string& prefix, const ArgumentOutline& argument)
{
    // An option goes by its last name less the two leading dashes, so that name must be the long
    // one: --max-size under _kilnpack gives _kilnpack_values_max_size.
    std::string name = argument.positional() ? argument.value_name : argument.names.back().substr(2);
    std::ranges::transform(name, name.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    return shell_name(prefix + "_values_" + name);
}

std::vector<const ArgumentOutline*> positionals(const CommandOutline& command)
{
    // The pointers lead into command.arguments, so they hold only while the command lives and that
    // vector is unchanged.
    std::vector<const ArgumentOutline*> found;
    for (const auto& argument : command.arguments) {
        if (argument.positional()) found.push_back(&argument);
    }
    return found;
}

std::vector<std::string> valued_options(const CommandOutline& outline)
{
    return option_names(outline, [](const ArgumentOutline& argument) { return argument.takes_value(); });
}

std::vector<std::string> ending_options(const CommandOutline& outline)
{
    return option_names(outline, [](const ArgumentOutline& argument) { return argument.ends_command; });
}

std::string without_last_newline(std::string text)
{
    if (text.ends_with('\n')) text.pop_back();
    return text;
}

}  // namespace fernhollow::cli::completion
