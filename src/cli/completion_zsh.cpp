// zsh completion: _arguments specs for every option and argument, and a function of their own for the
// accepted values of an argument.
#include "cli/completion.hpp"
#include "cli/completion_parts.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow::cli {
namespace {

using namespace completion;  // the writers' shared parts, in this file alone

// zsh's _arguments reads brackets and colons in its specs; a backslash takes them literally.
std::string zsh_spec_text(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\' || c == '[' || c == ']' || c == ':') out += '\\';
        out += c;
    }
    return out;
}

// What zsh offers for an argument's value: its values, through a function of their own added to `functions`
// the first time it is needed; a folder; a file; or nothing.
std::string zsh_value_action(const ArgumentOutline& argument, const std::string& fn, std::string& functions)
{
    if (argument.possible_values.empty()) {
        if (argument.folder) return "_path_files -/";
        return argument.file ? "_files" : " ";
    }
    const auto action = values_function(fn, argument);
    if (functions.find("\n" + action + "()\n") != std::string::npos) return action;
    functions += "\n" + action + "()\n{\n    local -a values=(\n";
    for (const auto& value : argument.possible_values) {
        functions += "        " + single_quoted(described(value, ":", zsh_spec_text)) + "\n";
    }
    functions += "    )\n    _describe -t values " + single_quoted(argument.value_name) + " values\n}\n";
    return action;
}

// The _arguments specs of a command's arguments; a function that lists an argument's values is added to
// `functions` the first time it is needed. `path_action` completes a positional path.
std::vector<std::string> zsh_specs(const CommandOutline& command, const std::string& fn, const std::string& path_action,
                                   std::string& functions)
{
    std::vector<std::string> specs;
    for (const auto& argument : command.arguments) {
        if (argument.positional()) {
            const auto action = argument.possible_values.empty() && !argument.folder
                                    ? path_action
                                    : zsh_value_action(argument, fn, functions);
            specs.push_back(
                single_quoted((argument.many_values ? "*:" : ":") + zsh_spec_text(argument.value_name) + ":" + action));
            continue;
        }
        const auto help = "[" + zsh_spec_text(argument.help) + "]";
        if (argument.ends_command) {
            const auto names =
                argument.names.size() == 1 ? argument.names.front() : "{" + joined(argument.names, ",") + "}";
            specs.push_back("'(- : *)'" + names + single_quoted(help));
            continue;
        }
        const auto exclusive = "(" + joined(argument.names, " ") + ")";  // given once at most
        const auto value = argument.takes_value() ? ":" + zsh_spec_text(argument.value_name) + ":" +
                                                        zsh_value_action(argument, fn, functions)
                                                  : std::string{};
        for (const auto& name : argument.names) {
            std::string spec = exclusive;
            spec.append(name).append(argument.takes_value() ? "=" : "").append(help).append(value);
            specs.push_back(single_quoted(spec));
        }
    }
    return specs;
}

constexpr std::string_view zsh_template = R"(#compdef @PROGRAM@
# zsh completion for @PROGRAM@, generated from its command definition: do not edit.
@FUNCTIONS@
# A path, or namespace=path: the part after the first "=" is the path.
@FN@_paths()
{
    compset -P 1 '*='
    _files
}

_arguments -S \
@SPECS@
)";

constexpr std::string_view zsh_commands_template = R"(#compdef @PROGRAM@
# zsh completion for @PROGRAM@, generated from its command definition: do not edit.
@FUNCTIONS@
local curcontext=$curcontext state line
local -a commands=(
@COMMANDS@
)
_arguments -C \
@SPECS@
    '1:command:->command' \
    '*::argument:->argument'
case $state in
    command) _describe -t commands command commands ;;
    argument) (( $+functions[@FN@_$words[1]] )) && @FN@_$words[1] ;;
esac
)";

}  // namespace

std::string zsh_completion(const CommandOutline& outline, std::string_view program)
{
    const auto fn = function_name(program);
    std::string functions;
    if (outline.subcommands.empty()) {
        const auto specs = zsh_specs(outline, fn, fn + "_paths", functions);
        return fill(std::string{zsh_template}, {{"PROGRAM", std::string{program}},
                                                {"FN", fn},
                                                {"FUNCTIONS", functions},
                                                {"SPECS", "    " + joined(specs, " \\\n    ")}});
    }
    std::string commands;
    std::string command_functions;
    for (const auto& command : outline.subcommands) {
        commands += "    " + single_quoted(zsh_spec_text(command.name) + ":" + zsh_spec_text(command.about)) + "\n";
        const auto specs = zsh_specs(command, fn, "_files", functions);
        command_functions += "\n" + fn + "_" + shell_name(command.name) + "()\n{\n    _arguments -S \\\n        " +
                             joined(specs, " \\\n        ") + "\n}\n";
    }
    const auto specs = zsh_specs(outline, fn, "_files", functions);
    return fill(std::string{zsh_commands_template}, {{"PROGRAM", std::string{program}},
                                                     {"FN", fn},
                                                     {"FUNCTIONS", functions + command_functions},
                                                     {"COMMANDS", without_last_newline(commands)},
                                                     {"SPECS", "    " + joined(specs, " \\\n    ") + " \\"}});
}

}  // namespace fernhollow::cli
