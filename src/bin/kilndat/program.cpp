#include "bin/kilndat/program.hpp"

#include "bin/kilndat/command.hpp"
#include "bin/kilndat/help_texts.hpp"
#include "bin/kilndat/subcommands.hpp"
#include "cli/messages.hpp"
#include "escape.hpp"

#include <exception>
#include <string>
#include <variant>

namespace kilndat {
namespace {

template <typename... Runs>
struct Dispatch : Runs... {
    using Runs::operator()...;
};

int run(const std::vector<std::string>& arguments)
{
    const auto args = parse_command_line(arguments);
    if (!args) {
        const auto& shown = args.error();
        if (shown.kind == Shown::Kind::Rejected) {
            fernhollow::cli::tell(fernhollow::cli::rejection(shown.text));
            return code(ExitStatus::Rejected);
        }
        return code(fernhollow::cli::print(shown.text) ? ExitStatus::Done : ExitStatus::Failed);
    }
    return std::visit(
        Dispatch{[](const InfoArgs& a) { return run_info(a); }, [](const ListArgs& a) { return run_list(a); },
                 [](const VerifyArgs& a) { return run_verify(a); }, [](const CompareArgs& a) { return run_compare(a); },
                 [](const ExtractArgs& a) { return run_extract(a); }},
        *args);
}

}  // namespace

int run_program(std::vector<std::string> arguments)
{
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
