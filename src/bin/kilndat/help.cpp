/*
 * Builds kilndat's help as styled text from the table of subcommands, so that a subcommand or
 * argument added there appears here with no change to this code. Both screens run from a summary
 * and a usage line through headed lists to the exit statuses; the small helpers above them fix the
 * layout of an argument, a status and a usage line, so the two look alike. Nothing is printed
 * here: the text goes back to the caller.
 */
#include "bin/kilndat/help.hpp"

#include "bin/kilndat/help_texts.hpp"
#include "cli/help_layout.hpp"

#include <array>
#include <string>

namespace kilndat {
namespace {

using fernhollow::cli::StyledText;
using fernhollow::cli::TextStyle;
namespace layout = fernhollow::cli::help_layout;

// An argument's names, and its value's after an option's; its help beneath them.
void append_argument(StyledText& help, std::string_view names, std::string_view value_name, const std::string& text)
{
    std::string shown{names};
    if (!value_name.empty()) shown += " <" + std::string{value_name} + ">";
    help.append("  ").append(TextStyle::ArgumentName, shown).append("\n");
    layout::indented(help, text);
}

// What 0, 1 and 2 mean.
void append_statuses(StyledText& help, const std::array<std::string_view, 3>& meanings)
{
    layout::heading(help, "Exit status:");
    for (std::size_t status = 0; status < meanings.size(); ++status) {
        help.append("  " + std::to_string(status) + "  " + std::string{meanings.at(status)} + "\n");
    }
}

// Options are folded into [OPTIONS]; the other arguments follow in the table's order. One named
// FILE shows as "FILE" when required and "[FILE]" when not, with "..." after either if it takes
// many, as in "[FILE]...".
std::string usage(const Subcommand& subcommand)
{
    std::string text = std::string{program_name} + " " + std::string{subcommand.name} + " [OPTIONS]";
    for (const auto& argument : subcommand.arguments) {
        if (is_option(argument)) continue;
        const std::string name{argument.names};
        text += " " + (argument.required ? name : "[" + name + "]") + (takes_many(argument) ? "..." : "");
    }
    return text;
}

}  // namespace

StyledText program_help()
{
    StyledText help;
    help.append(std::string{program_about} + "\n\n")
        .append(TextStyle::Heading, "Usage:")
        .append(" " + std::string{program_name} + " <COMMAND> [OPTIONS] ...\n");
    layout::heading(help, "Commands:");
    for (const auto& subcommand : subcommands()) {
        help.append("  ").append(TextStyle::ArgumentName, subcommand.name).append("\n");
        layout::indented(help, subcommand.summary);
    }
    layout::heading(help, "Options:");
    for (const auto& option : {help_option, version_option})
        append_argument(help, option.names, {}, std::string{option.help});
    // Each meaning goes into the slot of its status's number, not of its place in the table, so
    // exit_statuses may be reordered. A code above 2 makes at() throw instead of writing past the
    // array.
    std::array<std::string_view, 3> meanings{};
    for (const auto& [status, meaning] : exit_statuses) meanings.at(static_cast<std::size_t>(code(status))) = meaning;
    append_statuses(help, meanings);
    help.append("\n" + std::string{progress_rule} + "\n");
    return help;
}

StyledText subcommand_help(const Subcommand& subcommand)
{
    StyledText help;
    help.append(std::string{subcommand.summary} + "\n\n")
        .append(TextStyle::Heading, "Usage:")
        .append(" " + usage(subcommand) + "\n");
    layout::heading(help, "Arguments:");
    // The same table is walked twice, first for what is no option and then for the options, so the
    // two may stand mixed in it and each group still keeps its order.
    for (const auto& argument : subcommand.arguments) {
        if (!is_option(argument)) append_argument(help, argument.names, {}, help_of(argument));
    }
    layout::heading(help, "Options:");
    for (const auto& argument : subcommand.arguments) {
        if (is_option(argument)) {
            append_argument(help, argument.names, takes_value(argument) ? argument.value_name : "", help_of(argument));
        }
    }
    // Comes from a constant of its own: a row for it in subcommand.arguments as well would show it
    // twice.
    append_argument(help, help_option.names, {}, std::string{help_option.help});
    // The heading ends without a line break because each note begins with one; without notes the
    // heading goes too.
    if (!subcommand.notes.empty()) {
        help.append("\n" + std::string{subcommand.notes_heading});
        for (const auto note : subcommand.notes) help.append("\n  - " + std::string{note});
        help.append("\n");
    }
    append_statuses(help, subcommand.exit_statuses);
    return help;
}

}  // namespace kilndat
