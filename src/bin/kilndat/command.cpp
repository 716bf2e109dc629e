// kilndat's command as CLI11 holds it: the one translation unit of kilndat that sees CLI11. CLI11 matches
// the command line and renders the help through HelpFormatter; every text it says of a command line that
// it refuses is escaped before it is shown.
#include "bin/kilndat/command.hpp"

#include "bin/kilndat/outline_command.hpp"
#include "bin/kilndat/help_texts.hpp"
#include "cli/colour.hpp"
#include "cli/suggest.hpp"
#include "escape.hpp"
#include "version.hpp"

#include <CLI/CLI.hpp>
#include <fernhollow-tools/dat_types.hpp>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

namespace kilndat {
namespace {

using fernhollow::cli::StyledText;
using fernhollow::cli::TextStyle;

constexpr std::string_view program_name = "kilndat";

std::string version_line()
{
    return std::string{fernhollow::package_name} + " " + std::string{fernhollow::package_version};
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
        if (top) append_epilogue(help);
        if (!app.get_footer().empty()) help.append("\n" + app.get_footer() + "\n");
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
        help.append("\n").append(TextStyle::Heading, "Exit status:").append("\n");
        for (const auto& [status, meaning] : exit_statuses) {
            help.append("  " + std::to_string(code(status)) + "  " + std::string{meaning} + "\n");
        }
        help.append("\n" + std::string{progress_rule} + "\n");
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

struct Command {
    Command()
    {
        app.formatter(std::make_shared<HelpFormatter>());
        app.allow_windows_style_options(false);  // "/dir/a.dat" is a path on every platform
        app.require_subcommand(1);
        app.set_help_flag("-h,--help", "Print this help message and exit");
        app.set_version_flag("-V,--version", version_line(), "Display program version information and exit");

        auto* info_command =
            app.add_subcommand("info", "What each archive is: its kind, sizes, build, iteration and files by type");
        info_command->add_option("ARCHIVE", info.archives, "The archives to describe")->required();

        auto* list_command =
            app.add_subcommand("list", "One line per file of the archive, in id order, and a line of totals");
        list_command->add_option("ARCHIVE", list.archive, "The archive")->required();
        selections[0] = list_command->add_option("SELECTION", list.selection, std::string{selection_help});
        list_command->add_flag("--ids", list.ids, "Only the ids, one a line, for scripts");
        list_command->add_flag("--json", list.json,
                               "One JSON object per file (JSON Lines), the archive's path in each");
        list_command->get_option("--ids")->excludes("--json");

        auto* verify_command = app.add_subcommand(
            "verify", "Every fault of each archive: its directory, every file, the free list, every block");
        verify_command->add_option("ARCHIVE", verify.archives, "The archives to verify")->required();
        verify_command->add_flag("-q,--quiet", verify.quiet, "No progress line on a terminal");
        verify_command
            ->add_option("-j,--jobs", verify.jobs, "Threads that walk and read, 1 to 1024 [default: one per core]")
            ->type_name("N")
            ->check(CLI::Range(1U, 1024U).description(""));  // the help says the range
        verify_command->footer(points_footer("It checks in each archive:", verify_checks));

        auto* compare_command = app.add_subcommand("compare", "The files that two archives do not hold alike");
        compare_command->add_option("OLD", compare.old_archive, "The archive compared from")->required();
        compare_command->add_option("NEW", compare.new_archive, "The archive compared to")->required();
        compare_command->add_flag("--json", compare.json, "One JSON object per difference (JSON Lines)");

        auto* extract_command =
            app.add_subcommand("extract", "The selected files' contents, inflated, as files of their own");
        extract_command->add_option("ARCHIVE", extract.archive, "The archive")->required();
        selections[1] = extract_command->add_option("SELECTION", extract.selection, std::string{selection_help});
        auto* to =
            extract_command
                ->add_option("--to", extract.to,
                             "The folder to write DIR/<Type>/<id>.bin into, made when missing; no link below it is "
                             "followed")
                ->type_name("DIR");
        auto* out =
            extract_command->add_flag("--stdout", extract.to_stdout,
                                      "The one selected file's bytes on standard output, which may not be a terminal");
        to->excludes(out);
        extract_to = to;
        extract_command->add_flag("-f,--force", extract.force,
                                  "Replace files that exist (a link there is replaced, never written through)");
        extract_command->footer(points_footer("It writes:", extract_rules));

        for (auto* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
            sub->set_help_flag("-h,--help", "Print this help message and exit");
            sub->allow_windows_style_options(false);
            sub->formatter(app.get_formatter());
        }
    }

    static constexpr std::string_view selection_help = "Ids (0x06001234), ranges of ids (0x06000000-0x06FFFFFF) and "
                                                       "type names (Texture, in any case); none: every file";

    template <std::size_t Count>
    static std::string points_footer(std::string_view heading, const std::array<std::string_view, Count>& points)
    {
        std::string footer{heading};
        for (const auto point : points) footer += "\n  - " + std::string{point};
        return footer;
    }

    bool selects(const CLI::Option& option) const { return std::ranges::find(selections, &option) != selections.end(); }

    CLI::App app{"Inspects, verifies, compares and extracts the client's DAT archives", std::string{program_name}};
    InfoArgs info;
    ListArgs list;
    VerifyArgs verify;
    CompareArgs compare;
    ExtractArgs extract;
    std::array<const CLI::Option*, 2> selections{};  // list's and extract's
    const CLI::Option* extract_to = nullptr;
};

Shown refused(const std::string& why)
{
    return {Shown::Kind::Rejected, StyledText{}.append(fernhollow::escape_text(why))};
}

// No command named: the first argument, when it is none, and the command it may have meant.
Shown no_command(const std::vector<std::string>& arguments)
{
    constexpr std::array<std::string_view, 5> commands{"info", "list", "verify", "compare", "extract"};
    if (arguments.empty() || arguments.front().starts_with("-")) {
        return refused("kilndat needs a command: info, list, verify, compare or extract");
    }
    auto said = StyledText{}
                    .append(TextStyle::Offending, fernhollow::quoted_text(arguments.front()))
                    .append(" is no command of kilndat: info, list, verify, compare or extract");
    if (const auto meant = fernhollow::cli::closest_match(arguments.front(), commands)) {
        said.append("\n\n  tip: a similar command exists: ").append(TextStyle::Suggestion, *meant);
    }
    return {Shown::Kind::Rejected, said};
}

fernhollow::cli::ArgumentOutline argument_outline(const Command& definition, const CLI::App& command,
                                                  const CLI::Option& option)
{
    fernhollow::cli::ArgumentOutline argument{
        .names = {},
        .value_name = option.get_items_expected_max() > 0 ? option.get_type_name() : std::string{},
        .help = option.get_description(),
        .default_value = option.get_default_str(),
        .possible_values = {},
        .many_values = option.get_items_expected_max() > 1,
        .ends_command = &option == command.get_help_ptr() || &option == command.get_version_ptr(),
        .folder = &option == definition.extract_to,
        .optional = option.get_positional() && !option.get_required()};
    if (option.get_positional()) argument.value_name = option.get_name();
    if (definition.selects(option)) {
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
            if (command.selects(*option)) described.description.push_back({std::string{selection_rule}});
        }
        outline.subcommands.push_back(std::move(described));
    }
    outline.description.push_back(
        {"kilndat reads the client's DAT archives of every kind (portal, cell, high-resolution and local) and "
         "trusts nothing in them: every offset, size and count is checked against the file before it is used. "
         "Each error names the archive it concerns."});
    fernhollow::cli::ParagraphOutline checks{"verify reads each archive whole and reports every fault it finds, "
                                             "not only the first; it checks:"};
    for (const auto check : verify_checks) checks.points.emplace_back(check);
    outline.description.push_back(std::move(checks));
    fernhollow::cli::ParagraphOutline writes{"extract writes into a folder that others may write into too; it "
                                             "writes:"};
    for (const auto rule : extract_rules) writes.points.emplace_back(rule);
    outline.description.push_back(std::move(writes));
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

std::expected<Args, Shown> parse_command_line(const std::vector<std::string>& arguments)
{
    Command command;
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());  // CLI11 takes them last first
    try {
        command.app.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        const auto* shown = &command.app;
        for (const auto* sub : command.app.get_subcommands()) shown = sub;
        return std::unexpected(Shown{Shown::Kind::Help, HelpFormatter::styled(*shown)});
    } catch (const CLI::CallForVersion&) {
        return std::unexpected(Shown{Shown::Kind::Version, StyledText{}.append(version_line() + "\n")});
    } catch (const CLI::RequiredError& error) {
        // Said in our words where CLI11's do not name what is missing.
        const auto named = command.app.get_subcommands([](const CLI::App* sub) { return sub->count() > 0; });
        if (named.empty()) return std::unexpected(no_command(arguments));
        return std::unexpected(refused(error.what()));
    } catch (const CLI::ParseError& error) {
        return std::unexpected(refused(error.what()));
    }
    const auto* chosen = command.app.get_subcommands().front();
    const auto name = chosen->get_name();
    if (name == "info") return command.info;
    if (name == "list") return command.list;
    if (name == "verify") return command.verify;
    if (name == "compare") return command.compare;
    if (command.extract.to.empty() && !command.extract.to_stdout) {
        return std::unexpected(refused("extract writes to a folder (--to DIR) or to standard output (--stdout)"));
    }
    if (command.extract.to_stdout && command.extract.force)
        return std::unexpected(refused("--force writes no file with --stdout"));
    return command.extract;
}

}  // namespace kilndat
