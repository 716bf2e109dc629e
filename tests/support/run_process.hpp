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

// Where the program's standard output goes.
enum class StandardOutput {
    Captured,    // into ProcessResult::out
    FullDevice,  // a device that refuses every write for want of space
    Closed,      // no stream at all
};

// argv[0] is `program`; `args` follow. Standard input is empty; standard error is captured.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          StandardOutput output = StandardOutput::Captured);

}  // namespace kilnpack::tests
