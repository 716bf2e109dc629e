#include "cli/completion.hpp"

#include <algorithm>
#include <map>

namespace fernhollow::cli {
namespace {

// Fills @NAME@ placeholders; a template is one readable script rather than many appends.
std::string fill(std::string text, const std::map<std::string_view, std::string>& values)
{
    for (const auto& [name, value] : values) {
        const std::string placeholder = "@" + std::string{name} + "@";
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

// bash and zsh: inside single quotes nothing is special but the quote itself.
std::string single_quoted(std::string_view text)
{
    std::string out = "'";
    for (const char c : text) out += c == '\'' ? std::string{"'\\''"} : std::string(1, c);
    return out + "'";
}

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

// A value, and its description after `separator` where it has one; both written by `write`.
template <typename Write>
std::string described(const fernhollow::ProfileValue& value, std::string_view separator, Write write)
{
    std::string item = write(value.name);
    if (value.description) item.append(separator).append(write(*value.description));
    return item;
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

// The function that lists an argument's accepted values: _kilnpack_values_profile, _kilndat_values_selection.
std::string values_function(const std::string& prefix, const ArgumentOutline& argument)
{
    std::string name = argument.positional() ? argument.value_name : argument.names.back().substr(2);
    std::ranges::transform(name, name.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    return shell_name(prefix + "_values_" + name);
}

std::vector<const ArgumentOutline*> positionals(const CommandOutline& command)
{
    std::vector<const ArgumentOutline*> found;
    for (const auto& argument : command.arguments) {
        if (argument.positional()) found.push_back(&argument);
    }
    return found;
}

// The names of the options, in the command and in each of its subcommands, that `wanted` picks.
template <typename Wanted>
std::vector<std::string> option_names(const CommandOutline& outline, Wanted wanted)
{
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

std::vector<std::string> valued_options(const CommandOutline& outline)
{
    return option_names(outline, [](const ArgumentOutline& argument) { return argument.takes_value(); });
}

std::vector<std::string> ending_options(const CommandOutline& outline)
{
    return option_names(outline, [](const ArgumentOutline& argument) { return argument.ends_command; });
}

// The option names of a command, for a reply: " '-h' '--help'".
std::string bash_option_words(const CommandOutline& command)
{
    std::string words;
    for (const auto& argument : command.arguments) {
        for (const auto& name : argument.names) words += " " + single_quoted(name);
    }
    return words;
}

std::string bash_value_words(const ArgumentOutline& argument)
{
    std::string words;
    for (const auto& value : argument.possible_values) words += " " + single_quoted(value.name);
    return words;
}

// What completes an argument's value: its values, a folder, a file, or (for an option's free value) nothing.
std::string bash_value_action(const ArgumentOutline& argument, const std::string& fn)
{
    if (!argument.possible_values.empty()) return fn + R"(_reply "$prefix" "$cur")" + bash_value_words(argument);
    if (argument.folder) return fn + R"(_paths -d "$cur")";
    if (argument.positional()) return fn + R"(_paths -f "$cur")";
    return ":";
}

// The case lines, `pattern) action; return 0 ;;`, of the options that take a value, each name as
// `label` followed by the name.
std::string bash_value_cases(const CommandOutline& command, const std::string& fn, const std::string& label)
{
    std::string cases;
    for (const auto& argument : command.arguments) {
        if (argument.positional() || !argument.takes_value()) continue;
        std::vector<std::string> patterns;
        patterns.reserve(argument.names.size());
        for (const auto& name : argument.names) patterns.push_back(label + name);
        cases += "        " + joined(patterns, "|") + ") " + bash_value_action(argument, fn) + "; return 0 ;;\n";
    }
    return cases;
}

// What both bash scripts begin with: the reply of the words that begin with the word completed.
constexpr std::string_view bash_head =
    R"(# bash completion for @PROGRAM@, generated from its command definition: do not edit.

@FN@_reply()
{
    local prefix=$1 cur=$2 word
    shift 2
    for word; do
        [[ $word == "$cur"* ]] && COMPREPLY+=("$prefix$word")
    done
}
)";

// The option whose value is completed, and the value's prefix: "--opt=value" is one word, or three where "="
// breaks words; so is "namespace=path".
constexpr std::string_view bash_option_of_word = R"(    if [[ $cur == -*=* ]]; then
        option=${cur%%=*} prefix=${cur%%=*}= cur=${cur#*=}
    elif [[ $cur == = ]]; then
        option=$prev cur=
    elif [[ $prev == = ]]; then
        option=$before
    else
        option=$prev
    fi)";

constexpr std::string_view bash_template = R"(
@FN@()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev= before= option= prefix= i
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    ((COMP_CWORD > 1)) && before=${COMP_WORDS[COMP_CWORD - 2]}
    COMPREPLY=()

@OPTION_OF_WORD@

    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
@ENDING@
            --) option= && break ;;
        esac
    done

    case $option in
@VALUES@
    esac
    if ((i == COMP_CWORD)) && [[ $cur == -* ]]; then
        @FN@_reply "" "$cur"@NAMES@
        return 0
    fi
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F @FN@ @PROGRAM@
)";

constexpr std::string_view bash_commands_template = R"(
# @FN@_paths -f|-d <word>: the files (folders too, to go into) or the folders that begin with the word
@FN@_paths()
{
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen "$1" -- "$2")
}

@FN@()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev= before= option= prefix= word command= skip= ended= i
    local -i position=0
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    ((COMP_CWORD > 1)) && before=${COMP_WORDS[COMP_CWORD - 2]}
    COMPREPLY=()

@OPTION_OF_WORD@

    # The command, and the place among its arguments of the word completed: an option's value is none.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $ended ]]; then
            [[ -z $command ]] && command=$word || position+=1
            continue
        fi
        [[ $word == = ]] && skip=1 && continue
        [[ -n $skip ]] && skip= && continue
        case $word in
            @ENDING@
            --) ended=1 ;;
            @VALUED@) skip=1 ;;
            -*) ;;
            *) [[ -z $command ]] && command=$word || position+=1 ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            @FN@_reply "" "$cur"@NAMES@
        else
            @FN@_reply "" "$cur"@COMMANDS@
        fi
        return 0
    fi
    if [[ -z $ended ]]; then
        case $command:$option in
@VALUES@
        esac
        if [[ $cur == -* ]]; then
            case $command in
@COMMAND_NAMES@
            esac
            return 0
        fi
    fi
    case $command:$position in
@POSITIONS@
    esac
}

complete -F @FN@ @PROGRAM@
)";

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

namespace {

std::string bash_script(std::string_view body, const std::map<std::string_view, std::string>& values)
{
    const auto whole =
        std::string{bash_head} + fill(std::string{body}, {{"OPTION_OF_WORD", std::string{bash_option_of_word}}});
    return fill(whole, values);
}

std::string bash_ending_case(const CommandOutline& outline)
{
    const auto ending = ending_options(outline);
    return ending.empty() ? "" : joined(ending, "|") + ") return 0 ;;";
}

// The case lines that complete each argument of a subcommand by its place: `list:0) ...`, then `list:*)` for
// the one that takes every word after it.
std::string bash_position_cases(const CommandOutline& command, const std::string& fn)
{
    std::string cases;
    const auto arguments = positionals(command);
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const auto pattern = arguments[at]->many_values ? std::string{"*"} : std::to_string(at);
        cases += "        " + command.name + ":" + pattern + ") " + bash_value_action(*arguments[at], fn) + " ;;\n";
    }
    return cases;
}

std::string without_last_newline(std::string text)
{
    if (text.ends_with('\n')) text.pop_back();
    return text;
}

}  // namespace

std::string bash_completion(const CommandOutline& outline, std::string_view program)
{
    const auto fn = function_name(program);
    if (outline.subcommands.empty()) {
        const auto ending = bash_ending_case(outline);
        return bash_script(bash_template, {{"PROGRAM", std::string{program}},
                                           {"FN", fn},
                                           {"ENDING", ending.empty() ? "" : "            " + ending},
                                           {"VALUES", without_last_newline(bash_value_cases(outline, fn, ""))},
                                           {"NAMES", bash_option_words(outline)}});
    }
    std::string commands;
    std::string values;
    std::string command_names;
    std::string positions;
    for (const auto& command : outline.subcommands) {
        commands += " " + single_quoted(command.name);
        values += bash_value_cases(command, fn, command.name + ":");
        command_names += "                " + command.name + ") " + fn + R"(_reply "" "$cur")" +
                         bash_option_words(command) + " ;;\n";
        positions += bash_position_cases(command, fn);
    }
    const auto valued = valued_options(outline);
    return bash_script(bash_commands_template,
                       {{"PROGRAM", std::string{program}},
                        {"FN", fn},
                        {"ENDING", bash_ending_case(outline)},
                        {"VALUED", valued.empty() ? "--" : joined(valued, "|")},  // "--" is matched before it
                        {"NAMES", bash_option_words(outline)},
                        {"COMMANDS", commands},
                        {"VALUES", without_last_newline(values)},
                        {"COMMAND_NAMES", without_last_newline(command_names)},
                        {"POSITIONS", without_last_newline(positions)}});
}

namespace {

// What zsh offers for an argument's value: its values, through a function of their own added to `functions`
// the first time it is needed; a folder; or nothing.
std::string zsh_value_action(const ArgumentOutline& argument, const std::string& fn, std::string& functions)
{
    if (argument.possible_values.empty()) return argument.folder ? std::string{"_path_files -/"} : std::string{" "};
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

namespace {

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
        if (argument.takes_value()) line += " -x";  // a value follows, and no file name fits it
        if (!argument.possible_values.empty()) line += " -a '(" + values_of(argument) + ")'";
        if (argument.folder) line += " -a '(__fish_complete_directories)'";
        lines += line + " -d " + fish_quoted(argument.help) + "\n";
    }
    return lines;
}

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
