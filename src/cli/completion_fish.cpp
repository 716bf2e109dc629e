// fish completion: a `complete` line for every option and for each argument with values of its own, each
// with the condition under which fish offers it.
#include "cli/completion.hpp"
#include "cli/completion_parts.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow::cli {
namespace {

using namespace completion;  // the writers' shared parts, in this file alone

// fish: inside single quotes, backslash escapes the quote and itself.
std::string fish_quoted(std::string_view text)
{
    std::string out = "'";
    for (const char c : text) {
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out + "'";
}

// A `complete` line for each option of a command, and for each argument with values of its own, when
// `condition` holds; a function that lists values is added to `functions` the first time it is needed.
std::string fish_lines(const CommandOutline& command, std::string_view program, const std::string& fn,
                       const std::string& condition, std::string& functions)
{
    const auto values_of = [&](const ArgumentOutline& argument) {
        const auto values_fn = values_function("_" + fn, argument);
        if (functions.find("\nfunction " + values_fn + "\n") != std::string::npos) return values_fn;
        functions += "\nfunction " + values_fn + "\n";
        for (const auto& value : argument.possible_values) {
            const auto as_is = [](std::string_view text) { return std::string{text}; };
            functions += "    printf '%s\\n' " + fish_quoted(described(value, "\t", as_is)) + "\n";
        }
        functions += "end\n";
        return values_fn;
    };
    std::string lines;
    const auto arguments = positionals(command);
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const auto& argument = *arguments[at];
        if (argument.possible_values.empty()) continue;  // file names: what fish offers by default
        std::string at_position = condition;
        at_position.append(" ").append(std::to_string(at + 1)).append(argument.many_values ? "+" : "");
        lines.append("complete -c ")
            .append(program)
            .append(" -n ")
            .append(fish_quoted(at_position))
            .append(" -f -a '(")
            .append(values_of(argument))
            .append(")'\n");
    }
    for (const auto& argument : command.arguments) {
        if (argument.positional()) continue;
        std::string line = "complete -c " + std::string{program} + " -n " + fish_quoted(condition);
        for (const auto& name : argument.names) {
            line += name.starts_with("--") ? " -l " + name.substr(2) : " -s " + name.substr(1);
        }
        if (argument.file) {
            line += " -r -F";  // a value follows: a file name
        } else if (argument.takes_value()) {
            line += " -x";  // a value follows, and no file name fits it
        }
        if (!argument.possible_values.empty()) line += " -a '(" + values_of(argument) + ")'";
        if (argument.folder) line += " -a '(__fish_complete_directories)'";
        lines += line + " -d " + fish_quoted(argument.help) + "\n";
    }
    return lines;
}

constexpr std::string_view fish_template =
    R"(# fish completion for @PROGRAM@, generated from its command definition: do not edit.

function _@FN@_ended --description 'a flag that ends the command is on the line: nothing follows'
    set -l words (commandline -opc)
    for flag in @ENDING@
        contains -- $flag $words; and return 0
    end
    return 1
end
@FUNCTIONS@
complete -c @PROGRAM@ -n _@FN@_ended -f
@LINES@)";

constexpr std::string_view fish_commands_functions =
    R"(
function _@FN@_arguments --description 'the words before the one completed that are neither options nor their values'
    set -l words (commandline -opc)
    set -e words[1]
    set -l skip 0
    for word in $words
        if test $skip -eq 1
            set skip 0
            continue
        end
        switch $word
            case @VALUED@
                set skip 1
            case '-*'
            case '*'
                echo $word
        end
    end
end

function _@FN@_in --description 'in COMMAND ("" for none yet), at its argument POSITION if given (N, or N+ for N or later)'
    set -l words (_@FN@_arguments)
    if test -z "$argv[1]"
        test (count $words) -eq 0
        return
    end
    test "$words[1]" = "$argv[1]"; or return 1
    set -q argv[2]; or return 0
    set -l at (count $words)
    if string match -q '*+' -- $argv[2]
        test $at -ge (string trim -r -c + -- $argv[2])
    else
        test $at -eq $argv[2]
    end
end
)";

}  // namespace

std::string fish_completion(const CommandOutline& outline, std::string_view program)
{
    const auto fn = function_name(program);
    std::vector<std::string> ending;
    for (const auto& name : ending_options(outline)) ending.push_back(fish_quoted(name));
    std::string functions;
    std::string lines;
    const auto not_ended = "not _" + fn + "_ended";
    if (outline.subcommands.empty()) {
        lines = fish_lines(outline, program, fn, not_ended, functions);
    } else {
        const auto valued = valued_options(outline);
        functions = fill(std::string{fish_commands_functions},
                         {{"FN", fn}, {"VALUED", valued.empty() ? std::string{"''"} : joined(valued, " ")}});
        const auto at_top = not_ended + "; and _" + fn + "_in ''";
        for (const auto& command : outline.subcommands) {
            lines += "complete -c " + std::string{program} + " -n " + fish_quoted(at_top) + " -f -a " +
                     fish_quoted(command.name) + " -d " + fish_quoted(command.about) + "\n";
        }
        lines += fish_lines(outline, program, fn, at_top, functions);
        for (const auto& command : outline.subcommands) {
            std::string in_command = not_ended;
            in_command.append("; and _").append(fn).append("_in ").append(command.name);
            lines += fish_lines(command, program, fn, in_command, functions);
        }
    }
    return fill(std::string{fish_template}, {{"PROGRAM", std::string{program}},
                                             {"FN", fn},
                                             {"ENDING", joined(ending, " ")},
                                             {"FUNCTIONS", functions},
                                             {"LINES", lines}});
}

}  // namespace fernhollow::cli
