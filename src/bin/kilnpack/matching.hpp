// Matching a command line against the converter's command: the values it yields, or why it cannot.
#pragma once

#include "bin/kilnpack/layer.hpp"

#include "cli/styled_text.hpp"

#include <fernhollow-tools/options.hpp>

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kilnpack {

// The command line as matched: every positional value in order, then the two options.
struct Args {
    std::vector<std::string> paths;
    fernhollow::ArchiveProfile profile;
    std::uint32_t boot_landblock;
};

enum class CliErrorKind {
    DisplayHelp,     // --help: the message is the long help
    DisplayVersion,  // --version: the message is the version line
    MissingRequiredArgument,
    TooFewValues,
    UnknownArgument,
    InvalidValue,
    InvalidUtf8,
    MissingValue,      // an option given without its value
    RepeatedArgument,  // an option that takes one value given more than once
    Other,             // anything else the parser rejects
};

struct CliError {
    CliErrorKind kind;
    std::string message;  // the full text a user is shown, without "error: "
    // The parts of message that a terminal shows in colour. The {} lets {kind, message} leave it out without
    // a missing-initializer warning.
    std::vector<fernhollow::cli::StyledSpan> styles{};  // NOLINT(readability-redundant-member-init)
};

// The message with its styles, as a terminal shows it; and an error made of such a message.
inline fernhollow::cli::StyledText styled_message(const CliError& error)
{
    return fernhollow::cli::StyledText{}.append(error.message, error.styles);
}
inline CliError cli_error(CliErrorKind kind, fernhollow::cli::StyledText message)
{
    return {kind, std::move(message.text), std::move(message.spans)};
}

std::string_view kind_name(CliErrorKind kind);
// CliError { kind: InvalidValue, message: "..." }
std::string to_string(const CliError& error);
std::ostream& operator<<(std::ostream& out, const CliError& error);

// args[0] is the program name; the texts move into Args.
std::expected<Args, CliError> parse_args(std::vector<std::string> args);

// The long help as plain text, under the command's own name.
std::string render_long_help();

}  // namespace kilnpack
