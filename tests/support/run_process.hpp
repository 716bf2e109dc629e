// Runs a program to completion and keeps what it wrote; and what the platform under test is like
// (platform_facts.hpp).
#pragma once

#include "support/platform_facts.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace fernhollow::tests {

struct ProcessResult {
    int exit_status = -1;  // -1 when the process did not exit normally
    std::string out;
    std::string err;
    std::uint64_t peak_resident_bytes = 0;  // the most of its memory that was resident at once
};

// Where the program's standard output goes.
enum class StandardOutput {
    Captured,  // into ProcessResult::out
    Refusing,  // a stream that refuses every write: a full device, or a pipe nobody reads
    Closed,    // no stream at all
    Terminal,  // a terminal (a pseudo-terminal, raw), and standard error another; both captured (POSIX only)
};

// Variables set in the program's environment, by name.
using Environment = std::vector<std::pair<std::string, std::string>>;

// argv[0] is `program`, or `name` where one is given; `args` follow, UTF-8 (on Windows also an unpaired
// surrogate's three bytes). Standard input is empty; standard error is captured. The environment is this
// process's, but for the variables that decide colour (kilnpack's own list, colour_variable::all), which
// are unset unless `environment` sets them, as it may any other.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          StandardOutput output = StandardOutput::Captured, const std::string& name = {},
                          const Environment& environment = {});

// What run_process_limited holds a program to; 0 for no limit.
struct ProcessLimits {
    std::uint64_t address_space = 0;  // bytes
    std::uint64_t file_size = 0;      // the largest file it may write, in bytes: a longer write fails (EFBIG)
};

// run_process, standard output captured, under the limits (where this_platform says it can set them).
ProcessResult run_process_limited(const std::string& program, const std::vector<std::string>& args,
                                  const ProcessLimits& limits);

// What runs a program as a user without rights of its own beyond a file's mode bits: the words before the
// program's path on the command line (none when this process runs as such a user already), or why no
// such user can be had here.
std::expected<std::vector<std::string>, std::string> unprivileged_runner();

}  // namespace fernhollow::tests
