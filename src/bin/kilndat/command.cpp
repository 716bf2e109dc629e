// kilndat's command line matched by CLI11: the one translation unit of kilndat that sees CLI11. The command is
// declared from the table of subcommands; CLI11 matches the words to it and fills the command line's fields.
// Everything said of a command line is kilndat's own: the help (help.cpp), and what is refused, before CLI11
// reads the words and after it refuses them (refusals.cpp).
#include "bin/kilndat/command.hpp"

#include "bin/kilndat/help.hpp"
#include "bin/kilndat/refusals.hpp"

#include <CLI/CLI.hpp>

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace kilndat {
namespace {

using fernhollow::cli::StyledText;

// The command as CLI11 holds it, declared from the table; each option bound to the field it fills.
struct Command {
    Command()
    {
        app.allow_windows_style_options(false);  // "/dir/a.dat" is a path on every platform
        app.require_subcommand(1);
        app.set_help_flag(std::string{help_option.names}, std::string{help_option.help});
        app.set_version_flag(std::string{version_option.names}, version_line(), std::string{version_option.help});
        for (const auto& subcommand : subcommands()) {
            auto* command = app.add_subcommand(std::string{subcommand.name}, std::string{subcommand.summary});
            for (const auto& argument : subcommand.arguments) declare(*command, argument);
            for (const auto& argument : subcommand.arguments) {
                if (!argument.excludes.empty()) {
                    command->get_option(std::string{argument.names})->excludes(std::string{argument.excludes});
                }
            }
            command->set_help_flag(std::string{help_option.names}, std::string{help_option.help});
            command->allow_windows_style_options(false);
        }
    }

    // The argument as an option or positional argument of `command`, bound to the field it fills.
    void declare(CLI::App& command, const Argument& argument)
    {
        const std::string names{argument.names};
        const auto help = help_of(argument);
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
        if (is_option(argument) && takes_many(argument)) option->allow_extra_args(false);
        if (argument.required) option->required();
        if (argument.values == Argument::Values::Threads) {
            option->check(CLI::Range(least_threads, most_threads).description(""));  // the help says the range
        }
    }

    CLI::App app{std::string{program_about}, std::string{program_name}};
    CommandLine line;
};

}  // namespace

std::expected<Chosen, ShownInstead> parse_command_line(const std::vector<std::string>& arguments)
{
    if (auto said = refused_before_parsing(arguments)) return std::unexpected(std::move(*said));
    Command command;
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // CLI11 takes them last first
    try {
        command.app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        const auto named = command.app.get_subcommands();
        const auto* row = named.empty() ? nullptr : subcommand_named(named.front()->get_name());
        return std::unexpected(
            ShownInstead{ShownInstead::Kind::Help, row != nullptr ? subcommand_help(*row) : program_help()});
    } catch (const CLI::CallForVersion&) {
        return std::unexpected(ShownInstead{ShownInstead::Kind::Version, StyledText{}.append(version_line() + "\n")});
    } catch (const CLI::ParseError& error) {
        const bool extra = dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr;
        return std::unexpected(refused_after_parsing(arguments, error.what(), extra));
    }
    const auto& chosen = *subcommand_named(command.app.get_subcommands().front()->get_name());
    if (chosen.refusal != nullptr) {
        if (const auto why = chosen.refusal(command.line)) return std::unexpected(refused(*why));
    }
    return Chosen{&chosen, std::move(command.line)};
}

}  // namespace kilndat
