#include "completion.hpp"

#include <algorithm>
#include <map>

namespace kilnpack {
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

// The function that lists an option's accepted values: _kilnpack_values_profile.
std::string values_function(const std::string& prefix, const ArgumentOutline& argument)
{
    return shell_name(prefix + "_values_" + argument.names.back().substr(2));
}

constexpr std::string_view bash_template =
    R"(# bash completion for @PROGRAM@, generated from its command definition: do not edit.

@FN@_reply()
{
    local prefix=$1 cur=$2 word
    shift 2
    for word; do
        [[ $word == "$cur"* ]] && COMPREPLY+=("$prefix$word")
    done
}

@FN@()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev= before= option= prefix= i
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    ((COMP_CWORD > 1)) && before=${COMP_WORDS[COMP_CWORD - 2]}
    COMPREPLY=()

    # "--opt=value" is one word, or three where "=" breaks words; so is "namespace=path".
    if [[ $cur == -*=* ]]; then
        option=${cur%%=*} prefix=${cur%%=*}= cur=${cur#*=}
    elif [[ $cur == = ]]; then
        option=$prev cur=
    elif [[ $prev == = ]]; then
        option=$before
    else
        option=$prev
    fi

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

}  // namespace

std::string bash_completion(const CommandOutline& outline, std::string_view program)
{
    const auto fn = function_name(program);
    std::vector<std::string> ending;
    std::string names;
    std::string values;
    for (const auto& argument : outline.arguments) {
        if (argument.positional()) continue;
        for (const auto& name : argument.names) names += " " + single_quoted(name);
        if (argument.ends_command) ending.push_back(joined(argument.names, "|"));
        if (!argument.takes_value()) continue;
        std::string words;
        for (const auto& value : argument.possible_values) words += " " + single_quoted(value.name);
        values += "        " + joined(argument.names, "|") + ") ";
        if (!words.empty()) values.append(fn).append(R"(_reply "$prefix" "$cur")").append(words).append("; ");
        values += "return 0 ;;\n";
    }
    const auto ending_case = ending.empty() ? "" : "            " + joined(ending, "|") + ") return 0 ;;";
    if (!values.empty()) values.pop_back();  // the template ends the line
    return fill(
        std::string{bash_template},
        {{"PROGRAM", std::string{program}}, {"FN", fn}, {"ENDING", ending_case}, {"VALUES", values}, {"NAMES", names}});
}

std::string zsh_completion(const CommandOutline& outline, std::string_view program)
{
    const auto fn = function_name(program);
    std::string functions;
    std::vector<std::string> specs;
    for (const auto& argument : outline.arguments) {
        if (argument.positional()) {
            specs.push_back(single_quoted((argument.many_values ? "*:" : ":") + zsh_spec_text(argument.value_name) +
                                          ":" + fn + "_paths"));
            continue;
        }
        const auto help = "[" + zsh_spec_text(argument.help) + "]";
        if (argument.ends_command) {
            const auto names =
                argument.names.size() == 1 ? argument.names.front() : "{" + joined(argument.names, ",") + "}";
            specs.push_back("'(- *)'" + names + single_quoted(help));
            continue;
        }
        std::string action = " ";  // a value, but nothing to offer for it
        if (!argument.possible_values.empty()) {
            action = values_function(fn, argument);
            functions += "\n" + action + "()\n{\n    local -a values=(\n";
            for (const auto& value : argument.possible_values) {
                functions += "        " + single_quoted(described(value, ":", zsh_spec_text)) + "\n";
            }
            functions += "    )\n    _describe -t values " + single_quoted(argument.value_name) + " values\n}\n";
        }
        const auto exclusive = "(" + joined(argument.names, " ") + ")";  // given once at most
        const auto value = ":" + zsh_spec_text(argument.value_name) + ":" + action;
        for (const auto& name : argument.names) {
            std::string spec = exclusive;
            spec.append(name).append("=").append(help).append(value);
            specs.push_back(single_quoted(spec));
        }
    }
    return fill(std::string{zsh_template}, {{"PROGRAM", std::string{program}},
                                            {"FN", fn},
                                            {"FUNCTIONS", functions},
                                            {"SPECS", "    " + joined(specs, " \\\n    ")}});
}

std::string fish_completion(const CommandOutline& outline, std::string_view program)
{
    const auto fn = function_name(program);
    std::vector<std::string> ending;
    std::string functions;
    std::string lines;
    for (const auto& argument : outline.arguments) {
        if (argument.positional()) continue;  // file names: what fish offers by default
        std::string line = "complete -c " + std::string{program} + " -n 'not _" + fn + "_ended'";
        for (const auto& name : argument.names) {
            line += name.starts_with("--") ? " -l " + name.substr(2) : " -s " + name.substr(1);
            if (argument.ends_command) ending.push_back(fish_quoted(name));
        }
        if (argument.takes_value()) line += " -x";  // a value follows, and no file name fits it
        if (!argument.possible_values.empty()) {
            const auto values_fn = values_function("_" + fn, argument);
            functions += "\nfunction " + values_fn + "\n";
            for (const auto& value : argument.possible_values) {
                const auto as_is = [](std::string_view text) { return std::string{text}; };
                functions += "    printf '%s\\n' " + fish_quoted(described(value, "\t", as_is)) + "\n";
            }
            functions += "end\n";
            line += " -a '(" + values_fn + ")'";
        }
        lines += line + " -d " + fish_quoted(argument.help) + "\n";
    }
    return fill(std::string{fish_template}, {{"PROGRAM", std::string{program}},
                                             {"FN", fn},
                                             {"ENDING", joined(ending, " ")},
                                             {"FUNCTIONS", functions},
                                             {"LINES", lines}});
}

}  // namespace kilnpack
