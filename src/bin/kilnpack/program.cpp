#include <fernhollow-tools/kilnpack.hpp>

#include "bin/kilnpack/conversion.hpp"
#include "bin/kilnpack/help_texts.hpp"
#include "bin/kilnpack/input_archives.hpp"
#include "bin/kilnpack/matching.hpp"
#include "bin/kilnpack/output_guard.hpp"
#include "bin/kilnpack/report.hpp"
#include "bin/kilnpack/request_check.hpp"
#include "cli/messages.hpp"
#include "cli/platform.hpp"
#include "cli/styled_text.hpp"
#include "tools/escape.hpp"

#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <tuple>

namespace kilnpack {

using namespace fernhollow::cli;  // the programs' shared parts: styled text, colour, the platform
namespace {

constexpr int failure = code(ExitStatus::Failed);
constexpr int usage_error = code(ExitStatus::Rejected);

// Text for standard output. Output that never arrived is a failure, not a success.
int show(const StyledText& text)
{
    return print(text) ? code(ExitStatus::Done) : failure;
}

int show_plain(const std::string& text)
{
    return show(StyledText{}.append(text));
}

int reject(const StyledText& message)
{
    tell(rejection(message));
    return usage_error;
}

// The engine's step: the request, and what each input is.
using Engine = std::function<std::expected<void, fernhollow::ToolError>(const fernhollow::KilnpackOptions&,
                                                                        std::span<const InputArchive>)>;

// An engine's failure, and an exception that escapes it, is one line: whatever it says, escaped.
int run_engine(const Engine& engine, const fernhollow::KilnpackOptions& options, std::span<const InputArchive> inputs)
{
    std::string failed;
    try {
        const auto converted = engine(options, inputs);
        if (converted) return code(ExitStatus::Done);
        failed = fernhollow::sentence(converted.error());
    } catch (const std::exception& exception) {
        failed = fernhollow::escape_text(exception.what());
    } catch (...) {
        failed = "unknown error";
    }
    tell(error_line(StyledText{}.append(failed)));
    return failure;
}

// The program, the checks in the order request_checks() tells them, each ending it with the status
// given there; last, the engine's step (1 when it fails).
int run(std::vector<std::string> arguments, const Engine& engine)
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
    const auto files = check_files(*options);
    if (!files.problems.empty()) {
        StyledText report;
        for (const auto& problem : files.problems) report.append(error_line(describe_problem(problem)));
        tell(report);
        return failure;
    }
    if (const auto shared = find_shared_file(*options, files.ids))
        return reject(describe_shared_file(*options, *shared));
    return run_engine(engine, *options, files.inputs);
}

}  // namespace

int run_program(std::vector<std::string> arguments, const Convert& convert)
{
    return run(std::move(arguments), [&convert](const fernhollow::KilnpackOptions& options,
                                                std::span<const InputArchive>) { return convert(options); });
}

// The request is shown once it has passed everything, as the help and the version are: standard output
// failing is the program's failure, not the conversion's.
int run_program(std::vector<std::string> arguments)
{
    std::optional<std::string> request;
    const int status = run(std::move(arguments), [&request](const fernhollow::KilnpackOptions& options,
                                                            std::span<const InputArchive> inputs) {
        request = describe_request(options, inputs);
        return std::expected<void, fernhollow::ToolError>{};
    });
    return request ? show_plain(*request) : status;
}

}  // namespace kilnpack
