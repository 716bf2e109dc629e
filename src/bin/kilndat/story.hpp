// What kilndat's exit statuses mean, and what it shows where, written once: for the program, which ends
// with them, and for its help and man page, which tell them.
#pragma once

#include <array>
#include <string_view>

namespace kilndat {

enum class ExitStatus : int {
    Done = 0,      // shown, verified sound, the same, extracted whole
    Failed = 1,    // an archive could not be read, was cut short or is damaged; compare: the archives differ
    Rejected = 2,  // the command line; compare: the archives cannot be compared
};

constexpr int code(ExitStatus status)
{
    return static_cast<int>(status);
}

struct StatusMeaning {
    ExitStatus status;
    std::string_view meaning;
};

inline constexpr std::array<StatusMeaning, 3> exit_statuses{{
    {ExitStatus::Done, "All went well: verify found every archive sound (warnings allowed); compare found the same "
                       "files with the same contents."},
    {ExitStatus::Failed, "An archive cannot be read, was cut short while it was read, or is damaged (list, info and "
                         "extract name each damaged part and go on with the rest), or a file could not be "
                         "extracted; compare: the archives differ."},
    {ExitStatus::Rejected, "The command line was refused; compare: the archives cannot be compared (one cannot be "
                           "read, a file of either cannot be read, or they are of different kinds)."},
}};

// What verify checks, in each archive.
inline constexpr std::array<std::string_view, 8> verify_checks{{
    "the header, and the file's length against it (a file longer than its header says: a warning)",
    "the directory, walked past a damaged node or entry to the rest",
    "every file: its chain of blocks, and a compressed file inflated to the length it claims",
    "the iteration record, read in full as info reads it",
    "the free list: a loop, a block on it not marked free, or one that a record also claims; a count other than "
    "the header's is a warning",
    "no block claimed twice (two files, a file and a node, a file and the free list): each pair of records one "
    "fault, naming both and the first block they share",
    "blocks that nothing claims: a warning, space lost rather than damage",
    "every damaged file named; the summary counts the files damaged, the faults and the warnings",
}};

// How a selection picks files, where a subcommand takes one.
inline constexpr std::string_view selection_rule =
    "A selection is any number of ids (0x06001234), ranges of ids (0x06000000-0x06FFFFFF) and type names "
    "(Texture, in any case); a file is selected when any of them matches it, and no selection selects every file. "
    "An unknown type name is refused with the closest one, and a selection that matches nothing in the archive "
    "says so.";

inline constexpr std::string_view progress_rule =
    "verify draws a progress line on standard error while that is a terminal (files, bytes, rate), never into a "
    "pipe or a file, and none with --quiet.";

}  // namespace kilndat
