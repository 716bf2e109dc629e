// kilndat's entry point on Windows: `wmain` receives the arguments as they were typed, in UTF-16, where
// `main` would have them in the ANSI code page, characters lost or "best-fit" mapped.
#include "bin/kilndat/program.hpp"
#include "tools/utf8.hpp"

#include <span>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (const wchar_t* argument : std::span{argv, static_cast<std::size_t>(argc)}) {
        arguments.push_back(fernhollow::utf8_from_wide(argument));
    }
    return kilndat::run_program(std::move(arguments));
}
