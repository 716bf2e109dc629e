// The one translation unit that sees the command-line parser library.
#include "cli.hpp"

#include "ascii.hpp"
#include "escape.hpp"
#include "outline.hpp"
#include "path_text.hpp"
#include "suggest.hpp"
#include "utf8.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <iterator>
#include <map>

namespace kilnpack {
namespace {

using fernhollow::ArchiveProfile;
using fernhollow::quoted_text;

constexpr std::string_view command_name = "fernhollow-tools";
constexpr std::string_view command_version = "0.1.0";
constexpr std::string_view command_about =
    "Strips one or more Asheron's Call DAT files into a namespace-aware QPX archive";

constexpr std::string_view paths_help =
    "Input DAT specs followed by the output QPX path. The last positional argument is always the output path. "
    "Use `namespace=path` for any input that needs an explicit namespace";
constexpr std::string_view profile_help = "Archive profile to emit: pruned, full, micro, or boot. Defaults to full";
constexpr std::string_view boot_landblock_help =
    "Boot landblock when `--profile boot`. Hex (`0xA9B4`, default Marrowby). Ignored for other profiles";
constexpr std::string_view default_boot_landblock_text = "0xA9B4";

constexpr std::string_view help_indent = "          ";

// Computed on the first build of the command; magic statics make the other threads wait for it.
const std::string& default_profile_text()
{
    static const std::string text{fernhollow::possible_value(fernhollow::default_profile).name};
    return text;
}

std::string version_line()
{
    return std::string{command_name} + " " + std::string{command_version};
}

// The argument as help and error messages show it: "--profile <PROFILE>", "<[NAMESPACE=]DAT ... QPX>...".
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

// Texts that the parser would misread carry a leading byte that valid UTF-8 never holds while the
// parser sees them, and every value is restored before it is read:
// - "[a,b]": the parser unpacks it into several values for an argument that takes many, which would
//   split or drop a path;
// - "-" or "--" followed by a character that cannot begin an option name (a control character, a
//   blank, '!'): CLI11 2.4 (Debian 13) and later take such a text as a value, 2.1 (Debian 12) as an
//   unknown option unless that character is a blank, '!' or a line feed. Shielded, it is a value
//   whatever the version.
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

void unshield(std::string& value)
{
    if (value.starts_with(shield)) value.erase(0, 1);
}

std::string usage_line(const CLI::App& command, std::string_view name)
{
    std::string usage = "Usage: " + std::string{name} + " [OPTIONS]";
    for (const auto* positional : command.get_options([](const CLI::Option* o) { return o->get_positional(); })) {
        usage += " " + argument_display(*positional);
    }
    return usage;
}

// The help with `name` in its usage line: the program as invoked, or the command's own name where
// no program is (App::help would prefix a name given to it to the command's own).
std::string long_help(const CLI::App& command, const std::string& name)
{
    return command.get_formatter()->make_help(&command, name, CLI::AppFormatMode::Normal);
}

std::string invalid_value_message(std::string_view value, std::string_view argument)
{
    return "invalid value " + quoted_text(value) + " for '" + std::string{argument} + "'";
}

std::string similar_exists(std::string_view what, std::string_view suggestion)
{
    return "a similar " + std::string{what} + " exists: '" + std::string{suggestion} + "'";
}

// Tips follow the message after a blank line, one to a line.
std::string with_tips(std::string message, const std::vector<std::string>& tips)
{
    for (const auto& text : tips) message += (&text == &tips.front() ? "\n\n  tip: " : "\n  tip: ") + text;
    return message;
}

// Matches a profile name exactly and leaves its ordinal for the typed read.
CLI::Validator profile_values(std::string argument)
{
    std::array<std::string_view, fernhollow::archive_profiles().size()> names{};
    std::ranges::transform(fernhollow::archive_profiles(), names.begin(),
                           [](ArchiveProfile profile) { return fernhollow::possible_value(profile).name; });
    auto check = [names, argument = std::move(argument)](std::string& value) -> std::string {
        unshield(value);
        const auto* const match = std::ranges::find(names, value);
        if (match != names.end()) {
            value = std::to_string(match - names.begin());
            return {};
        }
        std::string message = invalid_value_message(value, argument) + "\n  [possible values: ";
        for (const auto name : names) message += std::string{name} + (name == names.back() ? "]" : ", ");
        if (const auto similar = closest_match(value, names))
            return with_tips(std::move(message), {similar_exists("value", *similar)});
        return message;
    };
    return {check, "", "profile"};
}

CLI::Validator landblock_value(std::string argument)
{
    auto check = [argument = std::move(argument)](std::string& value) -> std::string {
        unshield(value);
        const auto landblock = parse_landblock_hex(value);
        if (!landblock) return invalid_value_message(value, argument) + ": " + landblock.error();
        value = std::to_string(*landblock);
        return {};
    };
    return {check, "", "landblock"};
}

CLI::Validator restored_text()
{
    return {[](std::string& value) {
                unshield(value);
                return std::string{};
            },
            "", "text"};
}

// Plain text, one block per argument with its help indented beneath it, never wrapped.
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

    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode /*mode*/) const override
    {
        return make_description(app) + "\n" + make_usage(app, std::move(name)) + make_positionals(app) +
               make_group("Options", false, app->get_options([](const CLI::Option* o) { return o->nonpositional(); }));
    }

    std::string make_description(const CLI::App* app) const override { return app->get_description() + "\n"; }

    std::string make_usage(const CLI::App* app, std::string name) const override
    {
        return usage_line(*app, name) + "\n";
    }

    std::string make_positionals(const CLI::App* app) const override
    {
        return make_group("Arguments", true,
                          app->get_options([](const CLI::Option* o) { return o->get_positional(); }));
    }

    std::string make_group(std::string group, bool is_positional, std::vector<const CLI::Option*> opts) const override
    {
        std::string out = "\n" + group + ":\n";
        for (const auto* option : opts)
            out += (option == opts.front() ? "" : "\n") + make_option(option, is_positional);
        return out;
    }

    std::string make_option(const CLI::Option* option, bool is_positional) const override
    {
        return make_option_name(option, is_positional) + "\n" + make_option_desc(option);
    }

    std::string make_option_name(const CLI::Option* option, bool /*is_positional*/) const override
    {
        const bool has_short = !option->get_snames().empty() || option->get_positional();
        return (has_short ? "  " : "      ") + argument_display(*option);
    }

    std::string make_option_desc(const CLI::Option* option) const override
    {
        std::string out = std::string{help_indent} + option->get_description() + "\n";
        if (const auto values = possible_values_.find(option); values != possible_values_.end()) {
            out += "\n" + std::string{help_indent} + "Possible values:\n";
            for (const auto& value : values->second) {
                out += std::string{help_indent} + "- " + std::string{value.name};
                if (value.description) out += ": " + std::string{*value.description};
                out += "\n";
            }
        }
        if (!option->get_default_str().empty()) {
            out += "\n" + std::string{help_indent} + "[default: " + option->get_default_str() + "]\n";
        }
        return out;
    }

private:
    std::map<const CLI::Option*, std::vector<fernhollow::ProfileValue>> possible_values_;
};

std::vector<fernhollow::ProfileValue> profile_possible_values()
{
    std::vector<fernhollow::ProfileValue> values;
    std::ranges::transform(fernhollow::archive_profiles(), std::back_inserter(values), fernhollow::possible_value);
    return values;
}

// ---- Reading the parser's results -------------------------------------------------------------

const CLI::Option& option(const CLI::App& command, const std::string& name)
{
    return *command.get_option(name);
}

template <typename T>
std::expected<T, CliError> typed_value(const CLI::Option& option, std::string_view id)
{
    if (option.count() == 0 && option.get_default_str().empty()) {
        return std::unexpected(CliError{CliErrorKind::MissingRequiredArgument,
                                        "the following required argument was not provided: " + std::string{id}});
    }
    return option.as<T>();
}

std::expected<Args, CliError> read_args(const CLI::App& command)
{
    Args args{.paths = option(command, "paths").results(), .profile = {}, .boot_landblock = {}};
    auto profile = typed_value<ArchiveProfile>(option(command, "--profile"), "profile");
    if (!profile) return std::unexpected(std::move(profile.error()));
    auto landblock = typed_value<std::uint32_t>(option(command, "--boot-landblock"), "boot_landblock");
    if (!landblock) return std::unexpected(std::move(landblock.error()));
    args.profile = *profile;
    args.boot_landblock = *landblock;
    return args;
}

// ---- Turning the parser's exceptions into values -------------------------------------------------

// The parser's messages begin with the name of the argument they concern.
const CLI::Option* argument_named_in(const CLI::App& command, std::string_view message)
{
    for (const auto* candidate : command.get_options()) {
        const auto name = candidate->get_name();
        if (message.starts_with(name) && message.size() > name.size() &&
            (message[name.size()] == ':' || message[name.size()] == ' ')) {
            return candidate;
        }
    }
    return nullptr;
}

std::vector<std::string> unknown_arguments(const CLI::App& command)
{
    auto left_over = command.remaining();
    std::erase(left_over, "--");  // the parser files the end-of-options marker here too
    return left_over;
}

CliError unknown_argument_error(const CLI::App& command, const std::string& argument)
{
    std::vector<std::string> names;
    for (const auto* known : command.get_options()) {
        for (const auto& name : known->get_lnames()) names.push_back("--" + name);
    }
    const std::vector<std::string_view> candidates(names.begin(), names.end());
    const auto flag = argument.substr(0, argument.find('='));
    std::vector<std::string> tips;
    if (const auto similar = closest_match(flag, candidates)) tips.push_back(similar_exists("argument", *similar));
    // A file name may begin with "-" too; "--" ends the options.
    if (argument.starts_with('-')) {
        const auto shown = fernhollow::escape_text(argument);
        tips.push_back("to pass '" + shown + "' as a value, use '-- " + shown + "'");
    }
    return {CliErrorKind::UnknownArgument, with_tips("unexpected argument " + quoted_text(argument) + " found", tips)};
}

CliError count_error(const CLI::Option& argument)
{
    const auto display = argument_display(argument);
    if (argument.get_positional()) {
        return {CliErrorKind::TooFewValues,
                "at least " + std::to_string(argument.get_items_expected_min()) + " values required by '" + display +
                    "' (the inputs, then the output), but only " + std::to_string(argument.count()) + " was provided"};
    }
    if (argument.count() > 1) {
        return {CliErrorKind::RepeatedArgument, "the argument '" + display + "' cannot be used multiple times"};
    }
    return {CliErrorKind::MissingValue, "a value is required for '" + display + "' but none was supplied"};
}

CliError matching_error(const CLI::App& command, const CLI::ParseError& error)
{
    if (const auto unknown = unknown_arguments(command); !unknown.empty()) {
        return unknown_argument_error(command, unknown.front());
    }
    const std::string_view message = error.what();
    const auto* argument = argument_named_in(command, message);
    if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr && argument != nullptr) {
        // Our validators write the whole message; drop the parser's "name: " in front of it.
        return {CliErrorKind::InvalidValue, std::string{message.substr(argument->get_name().size() + 2)}};
    }
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && argument != nullptr) {
        return count_error(*argument);
    }
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && argument != nullptr) {
        return {CliErrorKind::MissingRequiredArgument,
                "the following required argument was not provided: " + argument_display(*argument)};
    }
    return {CliErrorKind::Other, std::string{message}};
}

// The name a usage line shows: the program as invoked, without its directory or a Windows ".exe".
std::string invoked_name(const std::vector<std::string>& args)
{
    if (args.empty() || args.front().empty()) return "kilnpack";
    auto name = fernhollow::path_to_utf8(fernhollow::path_from_utf8(args.front()).filename());
    constexpr std::string_view exe = ".exe";
    if (name.size() > exe.size() &&
        equal_ignoring_ascii_case(std::string_view{name}.substr(name.size() - exe.size()), exe)) {
        name.resize(name.size() - exe.size());
    }
    return fernhollow::escape_text(name);
}

// Every rejected command line ends with the usage line.
CliError with_usage(CliError error, const CLI::App& command, const std::string& program)
{
    error.message += "\n\n" + usage_line(command, program);
    return error;
}

// Help and version win over any other problem of the command line, as people expect of them.
CliError to_cli_error(const CLI::App& command, const CLI::ParseError& error, const std::string& program)
{
    if (command.get_help_ptr()->count() > 0) return {CliErrorKind::DisplayHelp, long_help(command, program)};
    if (command.get_version_ptr()->count() > 0) return {CliErrorKind::DisplayVersion, version_line()};
    return with_usage(matching_error(command, error), command, program);
}

std::optional<CliError> check_utf8(const std::vector<std::string>& args)
{
    for (std::size_t position = 1; position < args.size(); ++position) {
        if (const auto offset = fernhollow::find_invalid_utf8(args[position])) {
            return CliError{CliErrorKind::InvalidUtf8, "invalid UTF-8 in argument " + std::to_string(position) +
                                                           " at byte " + std::to_string(*offset) + ": " +
                                                           quoted_text(args[position])};
        }
    }
    return std::nullopt;
}

// The parser takes the arguments after the program name, last one first. An empty inline value
// ("--boot-landblock=") is passed as its own empty argument: the parser would otherwise take the next
// argument as the value.
// Moves the texts out of `args`, leaving the program name.
std::vector<std::string> matching_order(std::vector<std::string>& args)
{
    std::vector<std::string> tokens;
    tokens.reserve(args.size());
    bool options_ended = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        auto& arg = args[i];
        const bool empty_inline_value =
            !options_ended && arg.starts_with("--") && arg.find('=') == arg.size() - 1 && arg.size() > 3;
        options_ended = options_ended || arg == "--";
        shield_if_misread(arg);
        if (empty_inline_value) arg.pop_back();
        tokens.push_back(std::move(arg));
        if (empty_inline_value) tokens.emplace_back();
    }
    std::ranges::reverse(tokens);
    return tokens;
}

}  // namespace

void CommandDeleter::operator()(CLI::App* command) const noexcept
{
    delete command;
}

Command build_command()
{
    Command command{new CLI::App{std::string{command_about}, std::string{command_name}}};
    command->allow_windows_style_options(false);  // "/dir/portal.dat" is a path on every platform
    auto formatter = std::make_shared<HelpFormatter>();
    command->set_help_flag();  // declared again below, so that help and version come last

    command->add_option("paths")
        ->description(std::string{paths_help})
        ->type_name("[NAMESPACE=]DAT ... QPX")
        ->required()
        ->expected(2, CLI::detail::expected_max_vector_size)
        ->allow_extra_args()
        ->transform(restored_text());

    auto* profile = command->add_option("--profile")->description(std::string{profile_help})->type_name("PROFILE");
    profile->transform(profile_values(argument_display(*profile)))->default_val(default_profile_text());
    formatter->add_possible_values(profile, profile_possible_values());

    auto* landblock = command->add_option("--boot-landblock")
                          ->description(std::string{boot_landblock_help})
                          ->type_name("BOOT_LANDBLOCK");
    landblock->transform(landblock_value(argument_display(*landblock)))
        ->default_val(std::string{default_boot_landblock_text});

    command->set_help_flag("-h,--help", "Print this help message and exit");
    command->set_version_flag("-V,--version", version_line(), "Display program version information and exit");
    command->formatter(std::move(formatter));
    return command;
}

std::expected<Args, CliError> parse_args(std::vector<std::string> args)
{
    const auto command = build_command();
    if (auto invalid = check_utf8(args))
        return std::unexpected(with_usage(std::move(*invalid), *command, invoked_name(args)));
    try {
        command->parse(matching_order(args));
        return read_args(*command);
    } catch (const CLI::ParseError& error) {
        return std::unexpected(to_cli_error(*command, error, invoked_name(args)));
    }
}

std::string render_long_help()
{
    const auto command = build_command();
    return long_help(*command, command->get_name());
}

CommandOutline outline_command()
{
    const auto command = build_command();
    const auto& formatter = dynamic_cast<const HelpFormatter&>(*command->get_formatter());
    CommandOutline outline{.about = command->get_description(), .version_line = version_line(), .arguments = {}};
    for (const auto* option : command->get_options()) {
        ArgumentOutline argument{.names = {},
                                 .value_name = option->get_type_name(),
                                 .help = option->get_description(),
                                 .default_value = option->get_default_str(),
                                 .possible_values = formatter.possible_values(option),
                                 .many_values = option->get_items_expected_max() > 1,
                                 .ends_command =
                                     option == command->get_help_ptr() || option == command->get_version_ptr()};
        for (const auto& name : option->get_snames()) argument.names.push_back("-" + name);
        for (const auto& name : option->get_lnames()) argument.names.push_back("--" + name);
        outline.arguments.push_back(std::move(argument));
    }
    return outline;
}

}  // namespace kilnpack
