// The kilnpack front end: the command line, its help, and its conversion into a request.
#pragma once

#include "errors.hpp"
#include "options.hpp"

#include <cstdint>
#include <expected>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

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
};

std::string_view kind_name(CliErrorKind kind);
// CliError { kind: InvalidValue, message: "..." }
std::ostream& operator<<(std::ostream& out, const CliError& error);

struct CommandDeleter {
    void operator()(CLI::App* command) const noexcept;
};
// A fresh definition of the converter's command, owned by the caller.
using Command = std::unique_ptr<CLI::App, CommandDeleter>;
Command build_command();

// args[0] is the program name; the texts move into Args.
std::expected<Args, CliError> parse_args(std::vector<std::string> args);
std::string render_long_help();

// The --boot-landblock value: hexadecimal, optional 0x/0X prefix and single '+'. The error is the full
// text `invalid hex u32 "<value>": <reason>`.
std::expected<std::uint32_t, std::string> parse_landblock_hex(std::string_view value);

// One positional input text: "namespace=path" when both sides of the first '=' are non-empty,
// otherwise the whole text is the path.
struct InputArg {
    std::optional<std::string> namespace_;
    std::string path;

    static InputArg parse(std::string_view text);
};

// The last path is the output, taken verbatim; every other path is an input, in order.
std::expected<fernhollow::KilnpackOptions, fernhollow::ToolError> into_options(Args args);

}  // namespace kilnpack
