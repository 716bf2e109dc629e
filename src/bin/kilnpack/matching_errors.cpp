/*
 * Builds the errors a user sees when a command line does not match. Each builder assembles a
 * StyledText, in which the offending part and the suggestions carry their own style, and cli_error
 * splits it into the message and its spans. with_usage works on a finished error and adds the
 * usage line, so it comes after the builder. Text from the command line is escaped before it is
 * shown, which keeps control characters out of the terminal.
 */
#include "bin/kilnpack/matching_errors.hpp"

#include "cli/suggest.hpp"
#include "tools/ascii.hpp"
#include "tools/escape.hpp"
#include "tools/path_text.hpp"
#include "tools/utf8.hpp"

#include <ostream>

namespace kilnpack {

using namespace fernhollow::cli;  // the programs' shared parts: styled text, colour, the platform
namespace {

using fernhollow::quoted_text;

// Adds quotes but escapes nothing, so text a user typed must be escaped first, as unknown_argument
// does.
std::string quoted_argument(std::string_view argument)
{
    return "'" + std::string{argument} + "'";
}

// One line of advice: a similar name, or how to type the argument; its suggestion in its own colour.
struct Tip {
    std::string text;
    std::string suggestion;
};

// For the word "argument" and the name --profile the tip reads: a similar argument exists:
// '--profile'.
Tip similar_exists(std::string_view what, std::string_view suggestion)
{
    return {"a similar " + std::string{what} + " exists: ", quoted_argument(suggestion)};
}

// Tips follow the message after a blank line, one to a line.
StyledText with_tips(StyledText message, const std::vector<Tip>& tips)
{
    for (const auto& tip : tips) {
        // The first tip is recognised by its address, so the loop has to bind by reference; a copy
        // would never match. With no tips the message comes back unchanged.
        message.append(&tip == &tips.front() ? "\n\n  tip: " : "\n  tip: ")
            .append(tip.text)
            .append(TextStyle::Suggestion, tip.suggestion);
    }
    return message;
}

// The opening shared by both invalid-value errors, left without an ending so that each caller can
// add a reason or a list of choices.
StyledText invalid_value_message(std::string_view value, std::string_view argument)
{
    return StyledText{}
        .append("invalid value ")
        .append(TextStyle::Offending, quoted_text(value))
        .append(" for " + quoted_argument(argument));
}

}  // namespace

std::string_view kind_name(CliErrorKind kind)
{
    // Having no default lets a compiler warn when a new kind is not named here; the return after
    // the switch serves values outside the enumeration.
    switch (kind) {
    case CliErrorKind::DisplayHelp: return "DisplayHelp";
    case CliErrorKind::DisplayVersion: return "DisplayVersion";
    case CliErrorKind::MissingRequiredArgument: return "MissingRequiredArgument";
    case CliErrorKind::TooFewValues: return "TooFewValues";
    case CliErrorKind::UnknownArgument: return "UnknownArgument";
    case CliErrorKind::InvalidValue: return "InvalidValue";
    case CliErrorKind::InvalidUtf8: return "InvalidUtf8";
    case CliErrorKind::MissingValue: return "MissingValue";
    case CliErrorKind::RepeatedArgument: return "RepeatedArgument";
    case CliErrorKind::Other: return "Other";
    }
    return "CliErrorKind(?)";
}

std::string to_string(const CliError& error)
{
    // Quoting escapes line breaks, so even a message with tips and usage prints on one line.
    return "CliError { kind: " + std::string{kind_name(error.kind)} + ", message: " + quoted_text(error.message) + " }";
}

std::ostream& operator<<(std::ostream& out, const CliError& error)
{
    return out << to_string(error);
}

CliError invalid_value(std::string_view value, std::string_view argument, std::string_view reason)
{
    return cli_error(CliErrorKind::InvalidValue, invalid_value_message(value, argument).append(": ").append(reason));
}

CliError invalid_choice(std::string_view value, std::string_view argument, std::span<const std::string_view> choices)
{
    auto message = invalid_value_message(value, argument).append("\n  [possible values: ");
    // The last choice, known by its address, closes the bracket. The set must therefore have at
    // least one member.
    for (const auto& choice : choices) message.append(choice).append(&choice == &choices.back() ? "]" : ", ");
    std::vector<Tip> tips;
    // closest_match may find nothing near enough, and then the error ends with the list of
    // choices.
    if (const auto similar = closest_match(value, choices)) tips.push_back(similar_exists("value", *similar));
    return cli_error(CliErrorKind::InvalidValue, with_tips(std::move(message), tips));
}

CliError unknown_argument(std::string_view argument, std::span<const std::string_view> options)
{
    std::vector<Tip> tips;
    // Compares the name alone: "--profle=boot" is looked up as "--profle". Without an equals sign
    // find returns npos and substr keeps the whole argument.
    const auto name = argument.substr(0, argument.find('='));
    if (const auto similar = closest_match(name, options)) tips.push_back(similar_exists("argument", *similar));
    // A file name may begin with "-" too; "--" ends the options.
    if (argument.starts_with('-')) {
        // Escaped once and used twice: for -old.dat the tip says to use '-- -old.dat'. It follows
        // the similar name, if there is one.
        const auto shown = fernhollow::escape_text(argument);
        tips.push_back({"to pass " + quoted_argument(shown) + " as a value, use ", quoted_argument("-- " + shown)});
    }
    // The message shows the argument in full, including a value after the equals sign that the
    // lookup left out.
    auto message = StyledText{}
                       .append("unexpected argument ")
                       .append(TextStyle::Offending, quoted_text(argument))
                       .append(" found");
    return cli_error(CliErrorKind::UnknownArgument, with_tips(std::move(message), tips));
}

CliError too_few_values(std::string_view argument, std::size_t least, std::size_t given)
{
    // With least 2 and given 1 this reads: at least 2 values required by the argument, but only 1
    // was provided.
    return cli_error(
        CliErrorKind::TooFewValues,
        StyledText{}
            .append("at least " + std::to_string(least) + " values required by ")
            .append(TextStyle::Offending, quoted_argument(argument))
            .append(" (the inputs, then the output), but only " + std::to_string(given) + " was provided"));
}

CliError repeated_argument(std::string_view argument)
{
    return cli_error(CliErrorKind::RepeatedArgument, StyledText{}
                                                         .append("the argument ")
                                                         .append(TextStyle::Offending, quoted_argument(argument))
                                                         .append(" cannot be used multiple times"));
}

CliError missing_value(std::string_view argument)
{
    return cli_error(CliErrorKind::MissingValue, StyledText{}
                                                     .append("a value is required for ")
                                                     .append(TextStyle::Offending, quoted_argument(argument))
                                                     .append(" but none was supplied"));
}

CliError parser_refusal(std::string_view what)
{
    // The parser's text has no parts to colour, so the error is built directly and its styles stay
    // empty.
    return {CliErrorKind::Other, fernhollow::escape_text(what)};
}

CliError missing_argument(std::string_view argument)
{
    // The name stands after a colon, so it goes in without the quotes the other messages put
    // around it.
    return cli_error(CliErrorKind::MissingRequiredArgument,
                     StyledText{}
                         .append("the following required argument was not provided: ")
                         .append(TextStyle::Offending, argument));
}

std::optional<CliError> find_argument_not_utf8(const std::vector<std::string>& args)
{
    // Starts at 1 to pass over the program name, so the position shown is also the argument's
    // place as the user counts it. The search stops at the first bad argument.
    for (std::size_t position = 1; position < args.size(); ++position) {
        if (const auto offset = fernhollow::find_invalid_utf8(args[position])) {
            return cli_error(CliErrorKind::InvalidUtf8,
                             StyledText{}
                                 .append("invalid UTF-8 in argument " + std::to_string(position) + " at byte " +
                                         std::to_string(*offset) + ": ")
                                 .append(TextStyle::Offending, quoted_text(args[position])));
        }
    }
    return std::nullopt;
}

CliError with_usage(const CliError& error, const StyledText& usage)
{
    // The message and its spans are turned back into one StyledText before appending, so the
    // existing colours are kept and those of the usage line are added. The kind does not change.
    return cli_error(error.kind, styled_message(error).append("\n\n").append(usage));
}

StyledText usage_text(std::string_view program, std::string_view arguments)
{
    // Only the word "Usage:" is styled; the program name is added as given, which is why
    // invoked_name returns it escaped.
    return StyledText{}
        .append(TextStyle::Heading, "Usage:")
        .append(" " + std::string{program} + " " + std::string{arguments});
}

std::string invoked_name(const std::vector<std::string>& args)
{
    // A caller may start a program with no arguments at all or with an empty name; front() must
    // not be reached on an empty vector.
    if (args.empty() || args.front().empty()) return "kilnpack";
    auto name = fernhollow::path_to_utf8(fernhollow::path_from_utf8(args.front()).filename());
    constexpr std::string_view exe = ".exe";
    // The strict comparison leaves a file called just ".exe" its name. Case is ignored, so
    // "Kilnpack.EXE" becomes "Kilnpack".
    if (name.size() > exe.size() &&
        fernhollow::equal_ignoring_ascii_case(std::string_view{name}.substr(name.size() - exe.size()), exe)) {
        name.resize(name.size() - exe.size());
    }
    // Escaping comes last, so that the suffix is compared and cut on the real name.
    return fernhollow::escape_text(name);
}

}  // namespace kilnpack
