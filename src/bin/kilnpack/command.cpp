// The converter's command and its help, and the matching of a command line against it: the one
// translation unit that sees CLI11.
//
// CLI11 matches each argument to the command's arguments and renders the help through HelpFormatter.
// What is adapted, and why:
// - CLI11 only matches; the values are read afterwards (read_args), by the library's own readers, in an
//   order written out there. So every message is ours (matching_errors.cpp), and which of two problems
//   is reported does not depend on how CLI11 orders its checks.
// - A text that CLI11 would misread is shielded while CLI11 sees it (shield_if_misread): "[a,b]" would be
//   unpacked into two values of the paths, and "-" or "--" followed by a control character, a blank or
//   '!' is an unknown option to CLI11 2.1 but a value to 2.4. Shielded, each is a value in every version.
// - An empty inline value ("--profile=") goes to CLI11 as an argument of its own: CLI11 would otherwise
//   take the next argument as the value.
#include "bin/kilnpack/matching.hpp"

#include "bin/kilnpack/help_texts.hpp"
#include "bin/kilnpack/landblock.hpp"
#include "bin/kilnpack/matching_errors.hpp"
#include "bin/kilnpack/outline_command.hpp"
#include "cli/colour.hpp"
#include "cli/help_layout.hpp"
#include "tools/version.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <map>
#include <ranges>

namespace kilnpack {

using namespace fernhollow::cli;  // the programs' shared parts: styled text, colour, the platform
namespace {

using fernhollow::ArchiveProfile;

// ---- The command -------------------------------------------------------------------------------------

constexpr std::string_view command_name = "fernhollow-tools";
constexpr std::string_view command_about =
    "Strips one or more Asheron's Call DAT files into a namespace-aware QPX archive";

constexpr std::string_view paths_help =
    "Input DAT specs followed by the output QPX path. The last positional argument is always the output path. "
    "Use `namespace=path` for any input that needs an explicit namespace";
constexpr auto profile_names = [] {
    std::array<std::string_view, fernhollow::archive_profiles().size()> names{};
    std::ranges::transform(fernhollow::archive_profiles(), names.begin(),
                           [](ArchiveProfile profile) { return fernhollow::possible_value(profile).name; });
    return names;
}();

// Computed on the first build of the command; magic statics make the other threads wait for it.
const std::string& default_profile_text()
{
    static const std::string text{fernhollow::possible_value(fernhollow::default_profile).name};
    return text;
}

// "Archive profile to emit: pruned, full, micro, or boot. Defaults to full": the library's profiles.
std::string profile_help()
{
    std::string text = "Archive profile to emit: ";
    for (std::size_t at = 0; at < profile_names.size(); ++at) {
        if (at > 0) text += at + 1 == profile_names.size() ? ", or " : ", ";
        text += profile_names.at(at);
    }
    return text + ". Defaults to " + default_profile_text();
}

// Marrowby is the place of the default landblock: name the new default's place here if it moves.
std::string boot_landblock_help()
{
    return "Boot landblock when `--profile boot`. Hex (`" + landblock_hex(fernhollow::default_boot_landblock) +
           "`, default Marrowby). Ignored for other profiles";
}

std::string version_line()
{
    return std::string{command_name} + " " + std::string{fernhollow::package_version};
}

// The argument as help and messages show it: "--profile <PROFILE>", "<[NAMESPACE=]DAT ... QPX>...".
std::string argument_display(const CLI::Option& option)
{
    const std::string value = "<" + option.get_type_name() + ">";
    if (option.get_positional()) return value + "...";
    std::string names;
    for (const auto& name : option.get_snames()) names += "-" + name + ", ";
    for (const auto& name : option.get_lnames()) names += "--" + name + ", ";
    names.resize(names.size() - 2);
    return option.get_type_name().empty() ? names : names + " " + value;  // flags take no value
}

// "Usage: <name> [OPTIONS] <[NAMESPACE=]DAT ... QPX>...", with the program's name as invoked.
StyledText usage_line(const CLI::App& command, std::string_view name)
{
    std::string arguments = "[OPTIONS]";
    for (const auto* positional : command.get_options([](const CLI::Option* o) { return o->get_positional(); })) {
        arguments += " " + argument_display(*positional);
    }
    return usage_text(name, arguments);
}

// Plain text, one block per argument with its help indented beneath it, never wrapped; its headings and
// the arguments' names marked for a terminal's colour.
class HelpFormatter final : public CLI::Formatter {
public:
    void add_possible_values(const CLI::Option* option, std::vector<fernhollow::ProfileValue> values)
    {
        possible_values_.emplace(option, std::move(values));
    }

    std::vector<fernhollow::ProfileValue> possible_values(const CLI::Option* option) const
    {
        const auto values = possible_values_.find(option);
        return values == possible_values_.end() ? std::vector<fernhollow::ProfileValue>{} : values->second;
    }

    // The help with `name` in its usage line: the program as invoked, or the command's own name.
    StyledText styled_help(const CLI::App& app, std::string_view name) const
    {
        StyledText help;
        help.append(app.get_description() + "\n\n").append(usage_line(app, name)).append("\n");
        append_group(help, "Arguments:", app.get_options([](const CLI::Option* o) { return o->get_positional(); }));
        append_group(help, "Options:", app.get_options([](const CLI::Option* o) { return o->nonpositional(); }));
        return help;
    }

    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode /*mode*/) const override
    {
        return styled_help(*app, name).text;
    }

private:
    void append_group(StyledText& help, std::string_view heading, const std::vector<const CLI::Option*>& options) const
    {
        help_layout::heading(help, heading);
        for (const auto* option : options) {
            const bool has_short = !option->get_snames().empty() || option->get_positional();
            help.append(option == options.front() ? "" : "\n")
                .append(has_short ? "  " : "      ")
                .append(TextStyle::ArgumentName, argument_display(*option))
                .append("\n" + description(*option));
        }
    }

    std::string description(const CLI::Option& option) const
    {
        std::string out = indent + option.get_description() + "\n";
        if (const auto values = possible_values_.find(&option); values != possible_values_.end()) {
            out += "\n" + indent + "Possible values:\n";
            for (const auto& value : values->second) {
                out += indent + "- " + std::string{value.name};
                if (value.description) out += ": " + std::string{*value.description};
                out += "\n";
            }
        }
        if (!option.get_default_str().empty()) out += "\n" + indent + "[default: " + option.get_default_str() + "]\n";
        return out;
    }

    static inline const std::string indent{help_layout::indent};
    std::map<const CLI::Option*, std::vector<fernhollow::ProfileValue>> possible_values_;
};

// The converter's command as CLI11 holds it, and what CLI11 matched to each of its arguments.
class Command {
public:
    Command()
    {
        app.allow_windows_style_options(false);  // "/dir/portal.dat" is a path on every platform
        app.set_help_flag();                     // declared again below, so that help and version come last

        // Each argument keeps every value given to it, however many: read_args judges them.
        constexpr auto keep_all = CLI::MultiOptionPolicy::TakeAll;
        paths = app.add_option("paths")
                    ->description(std::string{paths_help})
                    ->type_name("[NAMESPACE=]DAT ... QPX")
                    ->expected(2, -1)
                    ->allow_extra_args()  // a positional takes more than its minimum only so
                    ->multi_option_policy(keep_all);
        profile = app.add_option("--profile")
                      ->description(profile_help())
                      ->type_name("PROFILE")
                      ->default_str(default_profile_text())
                      ->multi_option_policy(keep_all);
        formatter->add_possible_values(profile, profile_possible_values());
        landblock = app.add_option("--boot-landblock")
                        ->description(boot_landblock_help())
                        ->type_name("BOOT_LANDBLOCK")
                        ->default_str(landblock_hex(fernhollow::default_boot_landblock))
                        ->multi_option_policy(keep_all);

        app.set_help_flag("-h,--help", "Print this help message and exit");
        app.set_version_flag("-V,--version", version_line(), "Display program version information and exit");
        app.formatter(formatter);
    }

    // The help with `name` in its usage line: the program as invoked, or the command's own name.
    // (App::help would put its own name in front of a name given to it.)
    StyledText long_help(std::string_view name) const { return formatter->styled_help(app, name); }

    CLI::App app{std::string{command_about}, std::string{command_name}};
    std::shared_ptr<HelpFormatter> formatter = std::make_shared<HelpFormatter>();
    CLI::Option* paths = nullptr;
    CLI::Option* profile = nullptr;
    CLI::Option* landblock = nullptr;

private:
    static std::vector<fernhollow::ProfileValue> profile_possible_values()
    {
        std::vector<fernhollow::ProfileValue> values;
        std::ranges::transform(fernhollow::archive_profiles(), std::back_inserter(values), fernhollow::possible_value);
        return values;
    }
};

// ---- Handing a command line to CLI11 -------------------------------------------------------------------

// A leading byte that valid UTF-8 never holds, on the texts CLI11 would misread, removed from every
// value read back.
constexpr char shield = '\xFF';

bool begins_no_option(std::string_view arg)
{
    if (!arg.starts_with('-')) return false;
    const auto name = arg.substr(arg.starts_with("--") ? 2 : 1);
    return !name.empty() && static_cast<unsigned char>(name.front()) <= '!';
}

void shield_if_misread(std::string& arg)
{
    const bool bracketed = arg.size() >= 2 && arg.front() == '[' && arg.back() == ']';
    if (bracketed || begins_no_option(arg)) arg.insert(arg.begin(), shield);
}

std::string restored(std::string value)
{
    if (value.starts_with(shield)) value.erase(0, 1);
    return value;
}

// "--profile=": an option that takes a value, given with an empty one.
bool empty_inline_value(const CLI::App& command, std::string_view arg)
{
    if (!arg.starts_with("--") || arg.find('=') != arg.size() - 1) return false;
    const auto* option = command.get_option_no_throw(std::string{arg.substr(0, arg.size() - 1)});
    return option != nullptr && option->get_expected_min() > 0;
}

// The arguments after the program's name as CLI11 is to see them, last first as it takes them. Moves
// the texts out of `args`.
std::vector<std::string> matching_order(const CLI::App& command, std::vector<std::string>& args)
{
    std::vector<std::string> tokens;
    tokens.reserve(args.size());
    bool options_ended = false;
    for (auto& arg : args | std::views::drop(1)) {
        const bool split = !options_ended && empty_inline_value(command, arg);
        options_ended = options_ended || arg == "--";
        shield_if_misread(arg);
        if (split) arg.pop_back();
        tokens.push_back(std::move(arg));
        if (split) tokens.emplace_back();
    }
    std::ranges::reverse(tokens);
    return tokens;
}

// ---- Reading what CLI11 matched --------------------------------------------------------------------------

std::vector<std::string> values_of(const CLI::Option& option)
{
    std::vector<std::string> values;
    values.reserve(option.results().size());
    std::ranges::transform(option.results(), std::back_inserter(values), restored);
    return values;
}

std::expected<ArchiveProfile, CliError> read_profile(const std::string& text, const std::string& argument)
{
    if (const auto profile = fernhollow::profile_from_name(text)) return *profile;
    return std::unexpected(invalid_choice(text, argument, profile_names));
}

std::expected<std::uint32_t, CliError> read_landblock(const std::string& text, const std::string& argument)
{
    auto landblock = parse_landblock_hex(text);
    if (!landblock) return std::unexpected(invalid_value(text, argument, landblock.error()));
    return *landblock;
}

// The option's one value, read by `read`, or `fallback` when it was not given. Every value given is read,
// so a bad one is reported before the option's being given twice.
template <typename T, typename Read>
std::expected<T, CliError> one_value(const CLI::Option& option, T fallback, Read read)
{
    const auto argument = argument_display(option);
    for (const auto& text : values_of(option)) {
        auto value = read(text, argument);
        if (!value) return std::unexpected(std::move(value.error()));
        fallback = *value;
    }
    if (option.count() > 1) return std::unexpected(repeated_argument(argument));
    return fallback;
}

// The values, read in the order that decides which of several problems is reported: too few paths,
// then each option's values in turn, then no path at all.
std::expected<Args, CliError> read_args(const Command& command)
{
    auto paths = values_of(*command.paths);
    const auto least = static_cast<std::size_t>(command.paths->get_items_expected_min());
    if (!paths.empty() && paths.size() < least) {
        return std::unexpected(too_few_values(argument_display(*command.paths), least, paths.size()));
    }
    const auto profile = one_value(*command.profile, fernhollow::default_profile, read_profile);
    if (!profile) return std::unexpected(profile.error());
    const auto landblock = one_value(*command.landblock, fernhollow::default_boot_landblock, read_landblock);
    if (!landblock) return std::unexpected(landblock.error());
    if (paths.empty()) return std::unexpected(missing_argument(argument_display(*command.paths)));
    return Args{.paths = std::move(paths), .profile = *profile, .boot_landblock = *landblock};
}

// Why CLI11 stopped matching. Help and version win over any other problem, as people expect of them.
CliError stopped_matching(const Command& command, const CLI::ParseError& error, const std::string& last_argument,
                          const std::string& program)
{
    if (command.app.get_help_ptr()->count() > 0)
        return cli_error(CliErrorKind::DisplayHelp, command.long_help(program));
    if (command.app.get_version_ptr()->count() > 0) return {CliErrorKind::DisplayVersion, version_line()};
    auto unknown = command.app.remaining();
    std::erase(unknown, "--");  // CLI11 files the end-of-options marker there too
    if (!unknown.empty()) {
        std::vector<std::string> names;
        for (const auto* option : command.app.get_options()) {
            for (const auto& name : option->get_lnames()) names.push_back("--" + name);
        }
        const std::vector<std::string_view> candidates(names.begin(), names.end());
        return unknown_argument(unknown.front(), candidates);
    }
    // Otherwise an option that takes a value came last, with nothing after it.
    const auto* option = command.app.get_option_no_throw(last_argument);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && option != nullptr) {
        return missing_value(argument_display(*option));
    }
    return parser_refusal(error.what());
}

}  // namespace

std::expected<Args, CliError> parse_args(std::vector<std::string> args)
{
    Command command;
    const auto program = invoked_name(args);
    const auto rejected = [&](CliError error) {
        if (error.kind == CliErrorKind::DisplayHelp || error.kind == CliErrorKind::DisplayVersion) return error;
        return with_usage(error, usage_line(command.app, program));
    };
    if (auto not_utf8 = find_argument_not_utf8(args)) return std::unexpected(rejected(std::move(*not_utf8)));
    const auto last_argument = args.size() > 1 ? args.back() : std::string{};
    try {
        command.app.parse(matching_order(command.app, args));
    } catch (const CLI::ParseError& error) {
        return std::unexpected(rejected(stopped_matching(command, error, last_argument, program)));
    }
    auto matched = read_args(command);
    if (!matched) return std::unexpected(rejected(std::move(matched.error())));
    return matched;
}

std::string render_long_help()
{
    const Command command;
    return command.long_help(command.app.get_name()).text;
}

fernhollow::cli::CommandOutline outline_command()
{
    using fernhollow::cli::ArgumentOutline;
    const Command command;
    fernhollow::cli::CommandOutline outline{
        .about = command.app.get_description(), .version_line = version_line(), .arguments = {}};
    for (const auto* option : command.app.get_options()) {
        ArgumentOutline argument{.names = {},
                                 .value_name = option->get_type_name(),
                                 .help = option->get_description(),
                                 .default_value = option->get_default_str(),
                                 .possible_values = command.formatter->possible_values(option),
                                 .many_values = option->get_items_expected_max() > 1,
                                 .ends_command =
                                     option == command.app.get_help_ptr() || option == command.app.get_version_ptr(),
                                 .folder = false,
                                 .file = false,
                                 .optional = false};
        for (const auto& name : option->get_snames()) argument.names.push_back("-" + name);
        for (const auto& name : option->get_lnames()) argument.names.push_back("--" + name);
        outline.arguments.push_back(std::move(argument));
    }
    const auto variables = fernhollow::cli::colour_variables();
    outline.environment.assign(variables.begin(), variables.end());
    add_manual_texts(outline);
    return outline;
}

}  // namespace kilnpack
