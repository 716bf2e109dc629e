// bash completion: a function that reads the words typed so far, and the reply of the words that complete
// the one being typed.
#include "cli/completion.hpp"
#include "cli/completion_parts.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow::cli {
namespace {

using namespace completion;  // the writers' shared parts, in this file alone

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
    if (argument.positional() || argument.file) return fn + R"(_paths -f "$cur")";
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

}  // namespace

namespace {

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

}  // namespace fernhollow::cli
