// kilndat's command as CLI11 holds it: the one translation unit of kilndat that sees CLI11. CLI11 matches
// the command line and renders the help through HelpFormatter; every text it says of a command line that
// it refuses is escaped before it is shown.
#include "bin/kilndat/command.hpp"

#include "bin/kilndat/help_texts.hpp"
#include "bin/kilndat/outline_command.hpp"
#include "cli/colour.hpp"
#include "cli/suggest.hpp"
#include "tools/escape.hpp"
#include "tools/version.hpp"

#include <CLI/CLI.hpp>
#include <fernhollow-tools/dat_types.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace kilndat {
namespace {

using fernhollow::cli::StyledText;
using fernhollow::cli::TextStyle;

constexpr std::string_view program_name = "kilndat";

std::string version_line()
{
    return std::string{program_name} + " (" + std::string{fernhollow::package_name} + ") " +
           std::string{fernhollow::package_version};
}

// Plain text, never wrapped: the description, the usage, then the subcommands or the arguments and
// options, each with its help indented beneath it.
class HelpFormatter final : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app, std::string /*name*/, CLI::AppFormatMode /*mode*/) const override
    {
        return styled(*app).text;
    }

    static StyledText styled(const CLI::App& app)
    {
        const bool top = app.get_parent() == nullptr;
        StyledText help;
        help.append(app.get_description() + "\n\n")
            .append(TextStyle::Heading, "Usage:")
            .append(" " + usage(app) + "\n");
        if (top) {
            help.append("\n").append(TextStyle::Heading, "Commands:").append("\n");
            for (const auto* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
                help.append("  ").append(TextStyle::ArgumentName, sub->get_name()).append("\n");
                help.append(indent + sub->get_description() + "\n");
            }
        }
        append_group(help, "Arguments:", app.get_options([](const CLI::Option* o) { return o->get_positional(); }));
        append_group(help, "Options:", app.get_options([](const CLI::Option* o) { return o->nonpositional(); }));
        if (!app.get_footer().empty()) help.append("\n" + app.get_footer() + "\n");
        if (top) {
            append_epilogue(help);
        } else {
            append_statuses(help, std::ranges::find(subcommands(), app.get_name(), &Subcommand::name)->exit_statuses);
        }
        return help;
    }

private:
    static std::string usage(const CLI::App& app)
    {
        if (app.get_parent() == nullptr) return std::string{program_name} + " <COMMAND> [OPTIONS] ...";
        std::string text = std::string{program_name} + " " + app.get_name() + " [OPTIONS]";
        for (const auto* positional : app.get_options([](const CLI::Option* o) { return o->get_positional(); })) {
            const bool many = positional->get_items_expected_max() > 1;
            const auto name = positional->get_name();
            text += " " + (positional->get_required() ? name : "[" + name + "]") + (many ? "..." : "");
        }
        return text;
    }

    static void append_epilogue(StyledText& help)
    {
        std::array<std::string_view, 3> meanings{};
        for (const auto& [status, meaning] : exit_statuses)
            meanings.at(static_cast<std::size_t>(code(status))) = meaning;
        append_statuses(help, meanings);
        help.append("\n" + std::string{progress_rule} + "\n");
    }

    // What 0, 1 and 2 mean.
    static void append_statuses(StyledText& help, const std::array<std::string_view, 3>& meanings)
    {
        help.append("\n").append(TextStyle::Heading, "Exit status:").append("\n");
        for (std::size_t status = 0; status < meanings.size(); ++status) {
            help.append("  " + std::to_string(status) + "  " + std::string{meanings.at(status)} + "\n");
        }
    }

    static void append_group(StyledText& help, std::string_view heading, const std::vector<const CLI::Option*>& options)
    {
        if (options.empty()) return;
        help.append("\n").append(TextStyle::Heading, heading).append("\n");
        for (const auto* option : options) {
            std::string names = option->get_name(false, true);
            if (!option->get_type_name().empty() && option->get_items_expected_max() > 0 && option->nonpositional())
                names += " <" + option->get_type_name() + ">";
            help.append("  ").append(TextStyle::ArgumentName, names).append("\n");
            help.append(indent + option->get_description() + "\n");
        }
    }

    static inline const std::string indent = "          ";
};

// The command as CLI11 holds it, declared from the table of subcommands; each option CLI11 made, with the
// row of the table it came from.
struct Command {
    Command()
    {
        app.formatter(std::make_shared<HelpFormatter>());
        app.allow_windows_style_options(false);  // "/dir/a.dat" is a path on every platform
        app.require_subcommand(1);
        app.set_help_flag("-h,--help", "Print this help message and exit");
        app.set_version_flag("-V,--version", version_line(), "Display program version information and exit");
        for (const auto& subcommand : subcommands()) {
            auto* command = app.add_subcommand(std::string{subcommand.name}, std::string{subcommand.summary});
            for (const auto& argument : subcommand.arguments) declare(*command, argument);
            for (const auto& argument : subcommand.arguments) {
                if (!argument.excludes.empty()) {
                    command->get_option(std::string{argument.names})->excludes(std::string{argument.excludes});
                }
            }
            if (!subcommand.notes.empty()) command->footer(points_footer(subcommand.notes_heading, subcommand.notes));
            command->set_help_flag("-h,--help", "Print this help message and exit");
            command->allow_windows_style_options(false);
            command->formatter(app.get_formatter());
        }
    }

    // The argument as an option or positional argument of `command`, bound to the field it fills.
    void declare(CLI::App& command, const Argument& argument)
    {
        const std::string names{argument.names};
        const std::string help{argument.help};
        CLI::Option* option = std::visit(
            [&](auto field) -> CLI::Option* {
                auto& value = line.*field;
                if constexpr (std::is_same_v<std::remove_reference_t<decltype(value)>, bool>) {
                    return command.add_flag(names, value, help);
                } else {
                    return command.add_option(names, value, help);
                }
            },
            argument.field);
        if (!argument.value_name.empty()) option->type_name(std::string{argument.value_name});
        // A repeatable option takes one value each time it is given: the arguments after it are not its.
        if (names.starts_with('-') && std::holds_alternative<std::vector<std::string> CommandLine::*>(argument.field)) {
            option->allow_extra_args(false);
        }
        if (argument.required) option->required();
        if (argument.values == Argument::Values::Threads) {
            option->check(CLI::Range(1U, 1024U).description(""));  // the help says the range
        }
        declared.emplace(option, &argument);
    }

    static std::string points_footer(std::string_view heading, std::span<const std::string_view> points)
    {
        std::string footer{heading};
        for (const auto point : points) footer += "\n  - " + std::string{point};
        return footer;
    }

    // The table's argument an option of CLI11's came from; none for --help and --version.
    const Argument* argument_of(const CLI::Option& option) const
    {
        const auto found = declared.find(&option);
        return found == declared.end() ? nullptr : found->second;
    }

    CLI::App app{"Inspects, verifies, compares and extracts the client's DAT archives, and shows what their files hold",
                 std::string{program_name}};
    CommandLine line;
    std::map<const CLI::Option*, const Argument*> declared;
};

ShownInstead refused(const std::string& why)
{
    return {ShownInstead::Kind::Rejected, StyledText{}.append(fernhollow::escape_text(why))};
}

// A refusal about a text the command line gave, quoted and marked.
ShownInstead refused_about(const std::string& before, const std::string& given, const std::string& after)
{
    return {ShownInstead::Kind::Rejected,
            StyledText{}.append(before).append(TextStyle::Offending, fernhollow::quoted_text(given)).append(after)};
}

// Names as a sentence lists them: "a, b or c" (`last` " or "), "a, b and c" (" and ").
std::string listed(const std::vector<std::string_view>& names, std::string_view last)
{
    std::string said;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) said += i + 1 == names.size() ? last : ", ";
        said += names[i];
    }
    return said;
}

// "info, list, show, verify, compare, extract or map": the table's names.
std::string command_names()
{
    std::vector<std::string_view> names;
    for (const auto& row : subcommands()) names.push_back(row.name);
    return listed(names, " or ");
}

// No command named: the first argument, when it is none, and the command it may have meant.
ShownInstead no_command(const std::vector<std::string>& arguments)
{
    if (arguments.empty() || arguments.front().starts_with("-")) {
        return refused("kilndat needs a command: " + command_names());
    }
    auto said = StyledText{}
                    .append(TextStyle::Offending, fernhollow::quoted_text(arguments.front()))
                    .append(" is no command of kilndat: " + command_names());
    std::vector<std::string_view> commands;
    for (const auto& subcommand : subcommands()) commands.push_back(subcommand.name);
    if (const auto meant = fernhollow::cli::closest_match(arguments.front(), commands)) {
        said.append("\n\n  tip: a similar command exists: ").append(TextStyle::Suggestion, *meant);
    }
    return {ShownInstead::Kind::Rejected, said};
}

// An option's names, one by one: "-f,--force" is "-f" and "--force".
std::vector<std::string> option_names(std::string_view names)
{
    std::vector<std::string> split;
    for (std::size_t at = 0; at <= names.size();) {
        const auto comma = std::min(names.find(',', at), names.size());
        split.emplace_back(names.substr(at, comma - at));
        at = comma + 1;
    }
    return split;
}

bool takes_value(const Argument& argument)
{
    return !std::holds_alternative<bool CommandLine::*>(argument.field);
}

// The subcommands that have an option of this name: "extract", "list and show".
std::string subcommands_with(std::string_view option)
{
    std::vector<std::string_view> having;
    for (const auto& row : subcommands()) {
        const bool has = std::ranges::any_of(row.arguments, [&](const Argument& argument) {
            const auto names = option_names(argument.names);
            return argument.names.starts_with('-') && std::ranges::find(names, option) != names.end();
        });
        if (has) having.push_back(row.name);
    }
    return listed(having, " and ");
}

// `unexpected argument "--jsn" found`, with the option it may have meant, the subcommands whose option it is,
// or how to pass it as a value.
ShownInstead unexpected(const std::string& word, const std::vector<std::string>& known, bool takes_values = true)
{
    auto said = StyledText{}
                    .append("unexpected argument ")
                    .append(TextStyle::Offending, fernhollow::quoted_text(word))
                    .append(" found");
    const std::vector<std::string_view> candidates(known.begin(), known.end());
    const auto name = word.substr(0, word.find('='));
    // "-5", "-old.dat": a value that begins with a dash, not an option mistyped.
    const auto bare = std::string_view{name}.substr(
        name.find_first_not_of('-') == std::string::npos ? name.size() : name.find_first_not_of('-'));
    const bool value_like = bare.empty() || (bare.front() >= '0' && bare.front() <= '9') ||
                            bare.find_first_of("./\\") != std::string_view::npos || bare.size() == 1;
    const auto elsewhere = takes_values && name.starts_with("--") ? subcommands_with(name) : std::string{};
    if (const auto meant = value_like ? std::nullopt : fernhollow::cli::closest_match(name, candidates)) {
        said.append("\n\n  tip: a similar option exists: ").append(TextStyle::Suggestion, *meant);
    } else if (!elsewhere.empty()) {
        said.append("\n\n  tip: " + name + " is an option of " + elsewhere);
    } else if (takes_values) {
        const auto value = fernhollow::escape_text(word);
        said.append("\n\n  tip: to pass '" + value + "' as a value, use '-- " + value + "'");
    }
    return {ShownInstead::Kind::Rejected, said};
}

// What kilndat says of a command line before CLI11 reads it, where it says it better: no command, help
// asked as a command, an option the program or the chosen subcommand does not know.
std::optional<ShownInstead> read_first(const std::vector<std::string>& arguments)
{
    const std::vector<std::string> top_options{"-h", "--help", "-V", "--version"};
    if (arguments.empty()) return no_command(arguments);
    const auto& first = arguments.front();
    if (first == "help") {
        return ShownInstead{
            ShownInstead::Kind::Rejected,
            StyledText{}
                .append(TextStyle::Offending, "\"help\"")
                .append(" is no command of kilndat: " + command_names())
                .append("\n\n  tip: kilndat --help shows the help, and kilndat COMMAND --help a command's")};
    }
    if (first.starts_with('-')) {
        if (std::ranges::find(top_options, first) != top_options.end()) return std::nullopt;
        return unexpected(first, top_options, false);
    }
    const auto chosen = std::ranges::find(subcommands(), first, &Subcommand::name);
    if (chosen == subcommands().end()) return no_command(arguments);
    std::vector<std::string> known{"-h", "--help"};
    std::vector<std::string> valued;
    for (const auto& argument : chosen->arguments) {
        if (!argument.names.starts_with('-')) continue;
        for (auto& name : option_names(argument.names)) {
            if (takes_value(argument)) valued.push_back(name);
            known.push_back(std::move(name));
        }
    }
    bool value_next = false;
    for (const auto& word : std::span{arguments}.subspan(1)) {
        if (std::exchange(value_next, false)) continue;
        if (word == "--") break;
        if (!word.starts_with('-') || word == "-") continue;
        const auto name = word.substr(0, word.find('='));
        if (std::ranges::find(known, name) == known.end()) return unexpected(word, known);
        value_next = name == word && std::ranges::find(valued, name) != valued.end();
    }
    return std::nullopt;
}

fernhollow::cli::ArgumentOutline argument_outline(const Command& definition, const CLI::App& command,
                                                  const CLI::Option& option)
{
    const auto* from = definition.argument_of(option);
    const auto values = from != nullptr ? from->values : Argument::Values::Any;
    fernhollow::cli::ArgumentOutline argument{
        .names = {},
        .value_name = option.get_items_expected_max() > 0 ? option.get_type_name() : std::string{},
        .help = option.get_description(),
        .default_value = option.get_default_str(),
        .possible_values = {},
        .many_values = option.get_items_expected_max() > 1,
        .ends_command = &option == command.get_help_ptr() || &option == command.get_version_ptr(),
        .folder = values == Argument::Values::Folder,
        .file = values == Argument::Values::File,
        .optional = option.get_positional() && !option.get_required()};
    if (option.get_positional()) argument.value_name = option.get_name();
    if (values == Argument::Values::Selection) {
        for (const auto type : fernhollow::all_types()) argument.possible_values.push_back({type_name(type), {}});
    }
    for (const auto& name : option.get_snames()) argument.names.push_back("-" + name);
    for (const auto& name : option.get_lnames()) argument.names.push_back("--" + name);
    return argument;
}

}  // namespace

fernhollow::cli::CommandOutline outline_command()
{
    const Command command;
    fernhollow::cli::CommandOutline outline{
        .about = command.app.get_description(), .version_line = version_line(), .arguments = {}};
    for (const auto* option : command.app.get_options()) {
        outline.arguments.push_back(argument_outline(command, command.app, *option));
    }
    for (const auto* sub : command.app.get_subcommands([](const CLI::App*) { return true; })) {
        fernhollow::cli::CommandOutline described{.about = sub->get_description(), .version_line = {}, .arguments = {}};
        described.name = sub->get_name();
        for (const auto* option : sub->get_options()) {
            described.arguments.push_back(argument_outline(command, *sub, *option));
            const auto* from = command.argument_of(*option);
            if (from != nullptr && from->values == Argument::Values::Selection) {
                described.description.push_back(
                    {std::string{selection_rule} +
                     (from->required ? std::string{} : " " + std::string{no_selection_rule})});
            }
        }
        const auto& row = *std::ranges::find(subcommands(), sub->get_name(), &Subcommand::name);
        if (!row.notes.empty()) {
            fernhollow::cli::ParagraphOutline notes{std::string{row.notes_heading}};
            for (const auto note : row.notes) notes.points.emplace_back(note);
            described.description.push_back(std::move(notes));
        }
        fernhollow::cli::ParagraphOutline statuses{"It ends with exit status:"};
        for (std::size_t status = 0; status < row.exit_statuses.size(); ++status) {
            statuses.points.push_back(std::to_string(status) + ": " + std::string{row.exit_statuses.at(status)});
        }
        described.description.push_back(std::move(statuses));
        outline.subcommands.push_back(std::move(described));
    }
    outline.description.push_back(
        {"kilndat reads the client's DAT archives of every kind (portal, cell, high-resolution and local) and "
         "trusts nothing in them: every offset, size and count is checked against the file before it is used. "
         "Each error names the archive it concerns."});
    outline.description.push_back({std::string{progress_rule}});
    for (const auto& [status, meaning] : exit_statuses)
        outline.exit_statuses.push_back({code(status), std::string{meaning}});
    const auto variables = fernhollow::cli::colour_variables();
    outline.environment.assign(variables.begin(), variables.end());
    outline.examples = {
        {"What an archive holds, and whether it misses iterations:", "kilndat info client_portal.dat"},
        {"Every fault of two archives, on two threads:", "kilndat verify --jobs 2 client_portal.dat client_cell_1.dat"},
        {"The textures of an archive, as files of their own:",
         "kilndat extract client_portal.dat Texture --to textures"},
        {"What a patch changed:", "kilndat compare old/client_portal.dat new/client_portal.dat"},
    };
    outline.options_end_example = "kilndat info -- -old.dat";
    return outline;
}

// The words of the command line given for an option of the chosen subcommand: each value given to it.
std::vector<std::string> values_given(const std::vector<std::string>& arguments, const Argument& argument)
{
    std::vector<std::string> values;
    const auto names = option_names(argument.names);
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const auto& word = arguments[i];
        if (word == "--") break;
        const auto name = word.substr(0, word.find('='));
        if (std::ranges::find(names, name) == names.end()) continue;
        if (name != word) {
            values.push_back(word.substr(name.size() + 1));
        } else if (i + 1 < arguments.size() && !arguments[i + 1].starts_with('-')) {
            values.push_back(arguments[++i]);
        } else {
            values.emplace_back();  // given with no value
        }
    }
    return values;
}

// A number of threads as --jobs takes it: 1 to 1024, in decimal digits.
std::optional<unsigned> threads_from(std::string_view text)
{
    unsigned value = 0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (fault != std::errc{} || end != text.data() + text.size() || value < 1 || value > 1024) return std::nullopt;
    return value;
}

// The words of the command line after the subcommand's name that are neither options nor their values.
std::vector<std::string> positionals_given(const std::vector<std::string>& arguments, const Subcommand& chosen)
{
    std::vector<std::string> valued;
    for (const auto& argument : chosen.arguments) {
        if (!argument.names.starts_with('-') || !takes_value(argument)) continue;
        for (auto& name : option_names(argument.names)) valued.push_back(std::move(name));
    }
    std::vector<std::string> given;
    bool ended = false;
    bool value_next = false;
    for (const auto& word : std::span{arguments}.subspan(1)) {
        if (std::exchange(value_next, false)) continue;
        if (!ended && word == "--") {
            ended = true;
        } else if (!ended && word.starts_with('-') && word != "-") {
            value_next = std::ranges::find(valued, word) != valued.end();
        } else {
            given.push_back(word);
        }
    }
    return given;
}

// What is wrong with one argument of the chosen subcommand, if anything CLI11 refuses is: missing, an
// option with no value or given twice, a number of threads out of range.
std::optional<ShownInstead> argument_fault(const CLI::App& sub, const Argument& argument,
                                           const std::vector<std::string>& arguments)
{
    auto shown_name = option_names(argument.names).back();
    const auto* option = sub.get_option_no_throw(shown_name);
    if (option == nullptr) return std::nullopt;
    if (argument.required && option->count() == 0) {
        auto help = std::string{argument.help};
        if (!help.empty() && help.front() >= 'A' && help.front() <= 'Z') {
            help.front() = static_cast<char>(help.front() - 'A' + 'a');
        }
        return refused(sub.get_name() + " needs " + shown_name + ", " + help);
    }
    if (!argument.names.starts_with('-') || !takes_value(argument)) return std::nullopt;
    const auto values = values_given(arguments, argument);
    auto with_value = shown_name;
    with_value.append(" <").append(argument.value_name).append(">");
    if (std::ranges::find(values, std::string{}) != values.end()) {
        return refused(shown_name.append(" needs a value: ").append(with_value));
    }
    if (values.size() > 1) {
        return refused(shown_name.append(" is given ")
                           .append(std::to_string(values.size()))
                           .append(" times, and takes one ")
                           .append(argument.value_name));
    }
    if (argument.values == Argument::Values::Threads && !values.empty() && !threads_from(values.front())) {
        return refused_about("invalid value ", values.front(),
                             " for '" + with_value + "': a number of threads from 1 to 1024");
    }
    return std::nullopt;
}

// Two options given that exclude each other.
std::optional<ShownInstead> excluded_pair(const CLI::App& sub, const Subcommand& chosen)
{
    for (const auto& argument : chosen.arguments) {
        if (argument.excludes.empty()) continue;
        const auto* option = sub.get_option_no_throw(std::string{argument.names});
        const auto* other = sub.get_option_no_throw(std::string{argument.excludes});
        if (option != nullptr && other != nullptr && option->count() > 0 && other->count() > 0) {
            auto said = option_names(argument.names).back();
            said.append(" and ").append(argument.excludes).append(" are not given together: ");
            return refused(said.append(chosen.name).append(" takes one or the other"));
        }
    }
    return std::nullopt;
}

// An argument more than the chosen subcommand takes.
std::optional<ShownInstead> extra_argument(const Subcommand& chosen, const std::vector<std::string>& arguments)
{
    std::string takes;
    std::size_t count = 0;
    for (const auto& argument : chosen.arguments) {
        if (argument.names.starts_with('-')) continue;
        takes.append(count++ == 0 ? "" : " and ").append(argument.names);
    }
    const auto given = positionals_given(arguments, chosen);
    if (given.size() <= count) return std::nullopt;
    return refused_about(std::string{chosen.name} + " takes " + takes + ", and ", given.at(count),
                         " is one argument more");
}

// CLI11's refusal of a command line said as kilndat says the rest: the argument it is about, in its own
// words, with what would be taken.
ShownInstead explained(const CLI::ParseError& error, const Command& command, const std::vector<std::string>& arguments)
{
    const auto named = command.app.get_subcommands([](const CLI::App* sub) { return sub->count() > 0; });
    if (named.empty()) return no_command(arguments);
    const auto& sub = *named.front();
    const auto& chosen = *std::ranges::find(subcommands(), sub.get_name(), &Subcommand::name);
    for (const auto& argument : chosen.arguments) {
        if (auto fault = argument_fault(sub, argument, arguments)) return std::move(*fault);
    }
    if (auto pair = excluded_pair(sub, chosen)) return std::move(*pair);
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        if (auto extra = extra_argument(chosen, arguments)) return std::move(*extra);
    }
    return refused(error.what());
}

std::expected<Chosen, ShownInstead> parse_command_line(const std::vector<std::string>& arguments)
{
    if (auto said = read_first(arguments)) return std::unexpected(std::move(*said));
    Command command;
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // CLI11 takes them last first
    try {
        command.app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        const auto* shown = &command.app;
        for (const auto* sub : command.app.get_subcommands()) shown = sub;
        return std::unexpected(ShownInstead{ShownInstead::Kind::Help, HelpFormatter::styled(*shown)});
    } catch (const CLI::CallForVersion&) {
        return std::unexpected(ShownInstead{ShownInstead::Kind::Version, StyledText{}.append(version_line() + "\n")});
    } catch (const CLI::ParseError& error) {
        return std::unexpected(explained(error, command, arguments));
    }
    const auto name = command.app.get_subcommands().front()->get_name();
    const auto& chosen = *std::ranges::find(subcommands(), name, &Subcommand::name);
    if (chosen.refusal != nullptr) {
        if (const auto why = chosen.refusal(command.line)) return std::unexpected(refused(*why));
    }
    return Chosen{&chosen, std::move(command.line)};
}

}  // namespace kilndat
