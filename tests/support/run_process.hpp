// Runs a program to completion and keeps what it wrote.
#pragma once

#include <string>
#include <vector>

namespace kilnpack::tests {

struct ProcessResult {
    int exit_status = -1;  // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// argv[0] is `program`; `args` follow. Standard input is empty.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args);

}  // namespace kilnpack::tests
