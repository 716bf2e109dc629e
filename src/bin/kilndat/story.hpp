// What kilndat's exit statuses mean, and the rules it holds to, written once: for the program, which
// ends with them, and for its help, which tells them.
#pragma once

#include <string_view>

namespace kilndat {

enum class ExitStatus : int {
    Done = 0,      // shown, verified sound, the same, extracted whole
    Failed = 1,    // an archive could not be read or is damaged; compare: the archives differ
    Rejected = 2,  // the command line; compare: the archives cannot be compared
};

constexpr int code(ExitStatus status)
{
    return static_cast<int>(status);
}

// The end of the help: the exit statuses and what reaches a terminal.
constexpr std::string_view epilogue()
{
    return "Exit status: 0 when all went well (verify: every archive sound, warnings allowed; compare: the\n"
           "same files with the same contents); 1 when an archive cannot be read or is damaged, or a file\n"
           "could not be extracted (compare: the archives differ); 2 for a command line that is refused\n"
           "(compare: archives that cannot be compared). verify draws a progress line on standard error\n"
           "while that is a terminal, never into a pipe or a file.\n";
}

}  // namespace kilndat
