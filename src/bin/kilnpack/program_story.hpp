// What kilnpack does with a command line, in order, and what its exit statuses mean: one home for the
// program, which follows it (program.cpp), and for its manual, which tells it (outline_command()).
#pragma once

#include "bin/kilnpack/layer.hpp"

#include <span>
#include <string_view>

namespace kilnpack {

enum class ExitStatus : int {
    Done = 0,      // converted, or the help or the version shown
    Failed = 1,    // the command line was valid; the files, the streams or the conversion were not
    Rejected = 2,  // the command line or the request: what a shell expects of a rejected command line
};

constexpr int code(ExitStatus status)
{
    return static_cast<int>(status);
}

struct StatusMeaning {
    ExitStatus status;
    std::string_view meaning;
};

// Each exit status, and what it means to whoever ran kilnpack.
std::span<const StatusMeaning> exit_statuses();

// A check of the request, in the order the program makes them, and the status it ends with when it fails.
struct RequestCheck {
    std::string_view rule;
    ExitStatus fails_with;
};

std::span<const RequestCheck> request_checks();

}  // namespace kilnpack
