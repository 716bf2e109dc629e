#include <fernhollow-tools/kilnpack.hpp>

#include "colour.hpp"
#include "conversion.hpp"
#include "escape.hpp"
#include "matching.hpp"
#include "output_guard.hpp"
#include "platform.hpp"
#include "report.hpp"
#include "request_check.hpp"
#include "styled_text.hpp"

#include <optional>
#include <string>
#include <tuple>

namespace kilnpack {
namespace {

using platform::Stream;

constexpr int failure = 1;      // the command line was valid; the files or the streams were not
constexpr int usage_error = 2;  // what a shell expects of a rejected command line

// Text for a person on the stream: in colour where the environment and the stream want it.
std::error_code write(Stream stream, const StyledText& text)
{
    return platform::write(stream, rendered(text, wants_colour(stream)));
}

StyledText error_line(const StyledText& message)
{
    return StyledText{}.append(TextStyle::ErrorLabel, "error:").append(" ").append(message).append("\n");
}

// Standard error is the last resort: when it fails too, nothing is left to tell it to.
void tell(const StyledText& text)
{
    std::ignore = write(Stream::Error, text);
}

// Text for standard output. Output that never arrived is a failure, not a success.
int show(const StyledText& text)
{
    const auto error = write(Stream::Output, text);
    if (!error) return 0;
    tell(error_line(
        StyledText{}.append("cannot write to standard output: " + fernhollow::escape_text(error.message()))));
    return failure;
}

int show_plain(const std::string& text)
{
    return show(StyledText{}.append(text));
}

int reject(const StyledText& message)
{
    tell(error_line(message).append("\nFor more information, try '--help'.\n"));
    return usage_error;
}

}  // namespace

int run_program(std::vector<std::string> arguments, const Convert& convert)
{
    auto args = parse_args(std::move(arguments));
    if (!args) {
        switch (args.error().kind) {
        case CliErrorKind::DisplayHelp: return show(styled_message(args.error()));
        case CliErrorKind::DisplayVersion: return show_plain(args.error().message + "\n");
        default: return reject(styled_message(args.error()));
        }
    }
    auto options = into_options(std::move(*args));
    if (!options) return reject(describe_error(options.error()));
    if (const auto refusal = find_output_among_inputs(*options)) return reject(describe_error(*refusal));
    if (const auto problems = find_unusable_files(*options); !problems.empty()) {
        StyledText report;
        for (const auto& problem : problems) report.append(error_line(describe_error(problem)));
        tell(report);
        return failure;
    }
    if (auto converted = convert(*options); !converted) {
        tell(error_line(describe_error(converted.error())));
        return failure;
    }
    return 0;
}

// The request is shown once it has passed everything, as the help and the version are: standard output
// failing is the program's failure, not the conversion's.
int run_program(std::vector<std::string> arguments)
{
    std::optional<std::string> request;
    const int status = run_program(std::move(arguments), [&request](const fernhollow::KilnpackOptions& options) {
        request = describe_request(options);
        return std::expected<void, fernhollow::ToolError>{};
    });
    return request ? show_plain(*request) : status;
}

}  // namespace kilnpack
