// kilndat's entry point where arguments arrive as bytes: on POSIX systems, UTF-8 as they are.
#include "bin/kilndat/program.hpp"

#include <span>

int main(int argc, char** argv)
{
    const std::span arguments{argv, static_cast<std::size_t>(argc)};
    return kilndat::run_program({arguments.begin(), arguments.end()});
}
