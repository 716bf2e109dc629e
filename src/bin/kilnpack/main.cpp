// kilnpack: reads a converter command line into a conversion request and shows that request.
#include "cli.hpp"
#include "report.hpp"

#include <cstdio>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What a shell expects of a rejected command line.
constexpr int usage_error = 2;

void write(std::FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
}

// The conversion only rejects a request with a Validation message; anything else shows its diagnostic form.
std::string message_of(const fernhollow::ToolError& error)
{
    if (const auto* validation = std::get_if<fernhollow::ToolError::Validation>(&error.value)) {
        return validation->message;
    }
    std::ostringstream out;
    out << error;
    return out.str();
}

int reject(const std::string& message)
{
    write(stderr, "error: " + message + "\n\nFor more information, try '--help'.\n");
    return usage_error;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::span arguments{argv, static_cast<std::size_t>(argc)};
    auto args = kilnpack::parse_args({arguments.begin(), arguments.end()});
    if (!args) {
        switch (args.error().kind) {
        case kilnpack::CliErrorKind::DisplayHelp: write(stdout, args.error().message); return 0;
        case kilnpack::CliErrorKind::DisplayVersion: write(stdout, args.error().message + "\n"); return 0;
        default: return reject(args.error().message);
        }
    }
    auto options = kilnpack::into_options(std::move(*args));
    if (!options) return reject(message_of(options.error()));
    write(stdout, kilnpack::describe_request(*options));
    if (std::fflush(stdout) != 0) {
        write(stderr, "error: could not write the request to standard output\n");
        return 1;
    }
    return 0;
}
