// kilnpack: reads a converter command line into a conversion request, checks it against the
// filesystem and shows it.
#include "cli.hpp"
#include "report.hpp"
#include "request_check.hpp"

#include <cerrno>
#include <cstdio>
#include <span>
#include <string>
#include <system_error>
#include <vector>

namespace {

constexpr int failure = 1;      // the command line was valid; the files or the streams were not
constexpr int usage_error = 2;  // what a shell expects of a rejected command line

// False when the stream did not take all of the text: closed, or its device full.
bool write(std::FILE* stream, const std::string& text)
{
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    return std::fflush(stream) == 0 && written;
}

// Text for standard output. Output that never arrived is a failure, not a success.
int show(const std::string& text)
{
    if (write(stdout, text)) return 0;
    const auto reason = std::generic_category().message(errno);
    write(stderr, "error: cannot write to standard output: " + reason + "\n");
    return failure;
}

int reject(const std::string& message)
{
    write(stderr, "error: " + message + "\n\nFor more information, try '--help'.\n");
    return usage_error;
}

int run(std::vector<std::string> arguments)
{
    auto args = kilnpack::parse_args(std::move(arguments));
    if (!args) {
        switch (args.error().kind) {
        case kilnpack::CliErrorKind::DisplayHelp: return show(args.error().message);
        case kilnpack::CliErrorKind::DisplayVersion: return show(args.error().message + "\n");
        default: return reject(args.error().message);
        }
    }
    auto options = kilnpack::into_options(std::move(*args));
    if (!options) return reject(kilnpack::describe_error(options.error()));
    if (const auto refusal = kilnpack::find_output_among_inputs(*options)) {
        return reject(kilnpack::describe_error(*refusal));
    }
    if (const auto problems = kilnpack::find_unusable_files(*options); !problems.empty()) {
        std::string report;
        for (const auto& problem : problems) report += "error: " + kilnpack::describe_error(problem) + "\n";
        write(stderr, report);
        return failure;
    }
    return show(kilnpack::describe_request(*options));
}

}  // namespace

int main(int argc, char** argv)
{
    const std::span arguments{argv, static_cast<std::size_t>(argc)};
    return run({arguments.begin(), arguments.end()});
}
