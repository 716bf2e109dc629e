/*
 * Holds two fixed tables of text, the exit statuses with their meanings and the checks with the
 * status each fails with, and hands them out as read-only spans. Nothing here runs a check: run()
 * in program.cpp makes them, so a change of order or status there has to be made here as well.
 */
#include "bin/kilnpack/program_story.hpp"

#include <array>

namespace kilnpack {

std::span<const StatusMeaning> exit_statuses()
{
    // Static storage, because the returned span only points at the array and must outlive the
    // call.
    static constexpr std::array<StatusMeaning, 3> statuses{{
        {ExitStatus::Done, "The request is valid and was printed; or the help or the version was printed."},
        {ExitStatus::Failed,
         "The command line was valid, but an input cannot be read or is no DAT archive that can be, the output "
         "cannot be written where it is, or standard output did not take what was printed. Each problem is one "
         "line on standard error."},
        {ExitStatus::Rejected,
         "The command line or the request was rejected: an option or a value it does not know, the output is "
         "one of the inputs, or two inputs under one namespace hold the same file. The reason is on standard "
         "error; nothing is printed on standard output."},
    }};
    return statuses;
}

std::span<const RequestCheck> request_checks()
{
    // The second rule covers two steps of run(), the spelling and then the file's identity. The
    // count must match the rows: a row removed without lowering it would leave an empty rule whose
    // status is 0, Done.
    static constexpr std::array<RequestCheck, 4> checks{{
        {"The command line must match the command: the options it knows with the values they take, and at "
         "least one input and the output.",
         ExitStatus::Rejected},
        {"The output must not be one of the inputs, by its spelling (a.dat and ./a.dat) or as the same file by "
         "another name (an absolute path, a symbolic or hard link).",
         ExitStatus::Rejected},
        {"Each input must be a regular file that opens for reading (a symbolic link to one is fine) and a DAT "
         "archive of the last retail layout whose directory reads whole; and the output must be named, its folder "
         "must exist and be one the user may write into and search, and the output itself may not be a folder. "
         "Every file is checked, and each problem is a line of its own.",
         ExitStatus::Failed},
        {"Inputs given the same explicit namespace must not hold the same file, which the one archive cannot "
         "hold twice.",
         ExitStatus::Rejected},
    }};
    return checks;
}

}  // namespace kilnpack
