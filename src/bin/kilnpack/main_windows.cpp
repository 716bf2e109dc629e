// kilnpack's entry point on Windows. `main` would receive the arguments in the ANSI code page, which
// loses characters and "best-fit" maps others (a fullwidth quotation mark can become '"' and change how
// the command line splits); `wmain` receives them as they were typed, in UTF-16.
#include <fernhollow-tools/kilnpack.hpp>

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
    return kilnpack::run_program(std::move(arguments));
}
