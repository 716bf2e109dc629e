// A conversion request against the filesystem, before the engine is given it. These checks open
// inputs and read them as archives, and create, write or truncate nothing.
#pragma once

#include "bin/kilnpack/layer.hpp"

#include "bin/kilnpack/input_archives.hpp"

#include <fernhollow-tools/errors.hpp>
#include <fernhollow-tools/options.hpp>

#include <cstdint>
#include <filesystem>
#include <variant>
#include <vector>

namespace kilnpack {

// An input that opens, but is no archive that can be read, and what is wrong with it.
struct ArchiveFault {
    std::filesystem::path path;
    fernhollow::DatError error;
};

// A DatOpen or QpxWrite for a file that cannot be read or written, or an input's ArchiveFault.
using FileProblem = std::variant<fernhollow::ToolError, ArchiveFault>;

struct FileCheck {
    std::vector<FileProblem> problems;  // each input's in order, then the output's
    std::vector<InputArchive> inputs;   // what each input is, when no problem was found
    // Each input's file ids where compared_inputs() says it is compared, else empty; none when a problem
    // was found.
    std::vector<std::vector<std::uint32_t>> ids;
};

// Every input, each checked whatever an earlier one showed: a DatOpen when it is not a regular file that
// opens for reading (links followed); otherwise an ArchiveFault when it is no archive whose directory walks
// whole. Then a QpxWrite when the output cannot be written where it is: its path is empty, its folder is
// missing, not a folder, or one the user may not write into or search, or the output is a folder itself.
// An existing output file is fine: the engine replaces it.
FileCheck check_files(const fernhollow::KilnpackOptions& options);

}  // namespace kilnpack
