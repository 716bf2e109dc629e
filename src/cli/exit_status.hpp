// The exit statuses both programs end with, as shells and scripts read them, and the shape of each
// program's account of what they mean.
#pragma once

#include "cli/layer.hpp"

#include <string_view>

namespace fernhollow::cli {

enum class ExitStatus : int {
    Done = 0,      // what was asked was done, or the help or the version shown
    Failed = 1,    // the command line was sound; a file, a stream, or what it holds was not
    Rejected = 2,  // the command line: what a shell expects of one it refuses
};

constexpr int code(ExitStatus status)
{
    return static_cast<int>(status);
}

// What an exit status means to whoever ran the program, in its help and its manual.
struct StatusMeaning {
    ExitStatus status;
    std::string_view meaning;
};

}  // namespace fernhollow::cli
