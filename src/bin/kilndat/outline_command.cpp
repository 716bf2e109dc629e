/*
 * Turns the tables that describe kilndat's command line into one outline value, which a caller can
 * render in other forms. outline_command() fills in the program's own part, then walks
 * subcommands() and has subcommand_outline() describe each row, which in turn has
 * argument_outline() convert each argument. Help, notes and exit statuses are copied from those
 * tables, so a change there shows here without an edit; the program's description and examples are
 * written out in this code. Nothing is printed or parsed here.
 */
#include "bin/kilndat/outline_command.hpp"

#include "bin/kilndat/help_texts.hpp"
#include "bin/kilndat/subcommands.hpp"
#include "cli/colour.hpp"

#include <fernhollow-tools/dat_types.hpp>

#include <string>

namespace kilndat {
namespace {

using fernhollow::cli::ArgumentOutline;

// For options such as help that stand apart from a subcommand's own work: they take no value, and
// `ends_command` marks that nothing else need follow them.
ArgumentOutline program_option(const ProgramOption& option)
{
    return {.names = names_of(option.names),
            .value_name = {},
            .help = std::string{option.help},
            .default_value = {},
            .possible_values = {},
            .many_values = false,
            .ends_command = true,
            .folder = false,
            .file = false,
            .optional = false};
}

// Options and positional arguments fill different fields. An option has `names`, and a
// `value_name` only if it takes a value; a positional argument has no names, and its `names` text
// becomes the value's name. `optional` is set only for a positional argument that is not required.
ArgumentOutline argument_outline(const Argument& argument)
{
    const bool option = is_option(argument);
    // An option's value's name where it takes one; a positional argument is named by its names.
    std::string value_name{option ? "" : argument.names};
    if (option && takes_value(argument)) value_name = argument.value_name;
    ArgumentOutline outline{.names = option ? names_of(argument.names) : std::vector<std::string>{},
                            .value_name = value_name,
                            .help = help_of(argument),
                            .default_value = {},
                            .possible_values = {},
                            .many_values = takes_many(argument),
                            .ends_command = false,
                            .folder = argument.values == Argument::Values::Folder,
                            .file = argument.values == Argument::Values::File,
                            .optional = !option && !argument.required};
    // The choices are read from all_types(), so a type added there is offered without a change
    // here.
    if (argument.values == Argument::Values::Selection) {
        for (const auto type : fernhollow::all_types()) outline.possible_values.push_back({type_name(type), {}});
    }
    return outline;
}

// The description's paragraphs come in a fixed order: the selection rule, if an argument selects
// types, then the notes, then the exit statuses.
fernhollow::cli::CommandOutline subcommand_outline(const Subcommand& row)
{
    fernhollow::cli::CommandOutline described{.about = std::string{row.summary}, .version_line = {}, .arguments = {}};
    described.name = row.name;
    for (const auto& argument : row.arguments) {
        described.arguments.push_back(argument_outline(argument));
        if (argument.values == Argument::Values::Selection) {
            // The sentence on giving no selection is added only where the argument may be left
            // out; for a required one it could not apply.
            described.description.push_back(
                {std::string{selection_rule} +
                 (argument.required ? std::string{} : " " + std::string{no_selection_rule})});
        }
    }
    // Help follows the row's own arguments; the version option is given to the program alone.
    described.arguments.push_back(program_option(help_option));
    // Without this test, a subcommand with no notes would get a heading with nothing under it.
    if (!row.notes.empty()) {
        fernhollow::cli::ParagraphOutline notes{std::string{row.notes_heading}};
        for (const auto note : row.notes) notes.points.emplace_back(note);
        described.description.push_back(std::move(notes));
    }
    fernhollow::cli::ParagraphOutline statuses{"It ends with exit status:"};
    // A status is its place in the row's list, so the third entry is shown as "2: ...". Reordering
    // the entries changes the numbers they are listed under.
    for (std::size_t status = 0; status < row.exit_statuses.size(); ++status) {
        statuses.points.push_back(std::to_string(status) + ": " + std::string{row.exit_statuses.at(status)});
    }
    described.description.push_back(std::move(statuses));
    return described;
}

}  // namespace

fernhollow::cli::CommandOutline outline_command()
{
    fernhollow::cli::CommandOutline outline{.about = std::string{program_about},
                                            .version_line = version_line(),
                                            .arguments = {program_option(help_option), program_option(version_option)}};
    for (const auto& row : subcommands()) outline.subcommands.push_back(subcommand_outline(row));
    outline.description.push_back(
        {"kilndat reads the client's DAT archives of every kind (portal, cell, high-resolution and local) and "
         "trusts nothing in them: every offset, size and count is checked against the file before it is used. "
         "Each error names the archive it concerns."});
    outline.description.push_back({std::string{progress_rule}});
    // Here each meaning comes paired with its status, so the number is taken from code() and not
    // from the position, unlike in the subcommands' lists.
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
    // The "--" ends the options, so that a file name beginning with a dash is read as a name.
    outline.options_end_example = "kilndat info -- -old.dat";
    return outline;
}

}  // namespace kilndat
