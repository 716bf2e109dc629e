// The kilnpack program, whatever the platform's entry point: reads a converter command line into a
// conversion request, checks it against the filesystem and shows it.
#pragma once

#include <string>
#include <vector>

namespace kilnpack {

// The program's exit status for these arguments (UTF-8; the first is the program's name):
// 0 shown, 1 files or streams failed, 2 command line or request rejected.
int run_program(std::vector<std::string> arguments);

}  // namespace kilnpack
