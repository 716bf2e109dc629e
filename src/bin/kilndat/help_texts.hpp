// What kilndat's exit statuses mean, and what it shows where, written once: for the program, which ends
// with them, and for its help and man page, which tell them.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "cli/exit_status.hpp"

#include <array>
#include <string_view>

namespace kilndat {

// Done: shown, verified sound, the same, extracted whole; Failed: an archive could not be read, was cut short
// or is damaged (compare: the archives differ); Rejected: the command line (compare: the archives cannot be
// compared).
using fernhollow::cli::code;
using fernhollow::cli::ExitStatus;
using fernhollow::cli::StatusMeaning;

inline constexpr std::array<StatusMeaning, 3> exit_statuses{{
    {ExitStatus::Done, "All went well: verify found every archive sound (warnings allowed); compare found the same "
                       "files with the same contents."},
    {ExitStatus::Failed, "An archive cannot be read, was cut short while it was read, or is damaged (info, list, "
                         "show, extract and map name each damaged part and go on with the rest), or a file or the "
                         "map could not be written; compare: the archives differ."},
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

// How extract writes, into a folder that others may write into too.
inline constexpr std::array<std::string_view, 8> extract_rules{{
    "each file is named from its type and id alone, and made through the handle of the folder given to --to: no "
    "link below that folder is followed (a type folder that is a link is refused)",
    "a file takes its name only when whole: written with no name (Linux) or under a new name no one can predict; "
    "an interrupted run leaves nothing, and two runs into one folder leave each file whole from one of them",
    "what is at a file's name already is kept unless --force, which replaces it (a link there is replaced, never "
    "written through)",
    "a damaged file, and every file whose chain crosses or shares a block with another record, is named and "
    "passed over, and the rest extracted (exit status 1)",
    "a folder that cannot be made or written into (no space, no right to write) ends the extraction, said once",
    "with --decode, a texture as a PNG picture (a JPEG texture as its .jpg) and a sound as a WAV file (an MP3 sound "
    "as its .mp3); a texture whose palette is in none of the archives given, or a record that is not what its type "
    "says, is named and passed over; a palette, a surface or a landblock is read whole before it is written",
    "with --decode, a GfxObj, Setup, Environment or EnvCell as a glTF 2.0 binary file (.glb) that viewers, engines "
    "and browsers open: z up turned to glTF's y up, a material for each surface with its picture embedded, a Setup's "
    "parts placed by its Resting frame (else its Default one), an EnvCell's room and its objects where they stand",
    "what a model needs from another record (surfaces, pictures, palettes, parts, rooms) is looked for in the "
    "archive, then in each --with archive; one missing or damaged is named once however many models need it, and "
    "the models are written without it (exit status 1); a damaged model is named and not written",
}};

// What map draws, and how it writes the picture.
inline constexpr std::array<std::string_view, 4> map_rules{{
    "2041 x 2041 pixels, north up: a pixel a vertex of the 255 x 255 landblocks of 8 x 8 cells, the vertices on "
    "their edges shared",
    "grey the height index at the vertex (0 to 255, rising with the height); alpha 255 where a landblock gives the "
    "vertex and 0 where the archive holds none; where two landblocks share a vertex, the greater id gives it",
    "a damaged landblock gives nothing and is named (exit status 1), and the picture is still written; an empty "
    "landblock is no land",
    "the picture takes its name only when whole, and what is there already is kept unless --force",
}};

// How a selection picks files, where a subcommand takes one; and, where it may be left out, what none picks.
inline constexpr std::string_view selection_rule =
    "A selection is any number of ids (0x06001234), ranges of ids (0x06000000-0x06FFFFFF) and type names "
    "(Texture, in any case); a file is selected when any of them matches it. An unknown type name is refused with "
    "the closest one, and a selection that matches nothing in the archive says so.";
inline constexpr std::string_view no_selection_rule = "No selection selects every file.";

inline constexpr std::string_view progress_rule =
    "verify draws a progress line on standard error while that is a terminal (files, bytes, rate), never into a "
    "pipe or a file, and none with --quiet.";

}  // namespace kilndat
