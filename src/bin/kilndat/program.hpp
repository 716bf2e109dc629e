// kilndat whole, whatever its entry point: the command line read, then the subcommand it names run.
#pragma once

#include "bin/kilndat/layer.hpp"

#include <string>
#include <vector>

namespace kilndat {

// The program's arguments, its own name first; its exit status.
int run_program(std::vector<std::string> arguments);

}  // namespace kilndat
