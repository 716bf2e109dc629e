/*
 * Drops the program's own name, parses what is left and runs the subcommand found; the exit status
 * is the subcommand's own, or that of a text shown in its place, or Failed for an exception.
 */
#include "bin/kilndat/program.hpp"

#include "bin/kilndat/command.hpp"
#include "bin/kilndat/help_texts.hpp"
#include "cli/messages.hpp"
#include "tools/escape.hpp"

#include <exception>
#include <string>

namespace kilndat {
namespace {

int run(const std::vector<std::string>& arguments)
{
    const auto args = parse_command_line(arguments);
    if (!args) {
        const auto& shown = args.error();
        if (shown.kind == ShownInstead::Kind::Rejected) {
            fernhollow::cli::tell(fernhollow::cli::rejection(shown.text));
            return code(ExitStatus::Rejected);
        }
        // Any other kind is no refusal: Done, unless the print reports failure.
        return code(fernhollow::cli::print(shown.text) ? ExitStatus::Done : ExitStatus::Failed);
    }
    return args->subcommand->run(args->line);
}

}  // namespace

int run_program(std::vector<std::string> arguments)
{
    // An empty list has no first element to erase.
    if (!arguments.empty()) arguments.erase(arguments.begin());
    try {
        return run(arguments);
    } catch (const std::exception& exception) {  // memory, a thread, a file system that throws
        fernhollow::cli::tell(fernhollow::cli::error_line(
            fernhollow::cli::StyledText{}.append(fernhollow::escape_text(exception.what()))));
    }
    return code(ExitStatus::Failed);
}

}  // namespace kilndat
