// A conversion request against the filesystem, before the engine is given it. These checks open
// inputs without reading them and create, write or truncate nothing.
#pragma once

#include "errors.hpp"
#include "options.hpp"

#include <filesystem>
#include <optional>
#include <vector>

namespace kilnpack {

// Validation: writing the output would destroy the source archive `input`.
fernhollow::ToolError overwrite_refusal(const std::filesystem::path& output, const std::filesystem::path& input);

// The refusal above when the output is the same file as an input by the filesystem's identity: another
// spelling, a symbolic or hard link, a path through a linked folder.
std::optional<fernhollow::ToolError> find_output_among_inputs(const fernhollow::KilnpackOptions& options);

// A DatOpen for every input that is not a regular file that opens for reading (links followed), in
// order; then a QpxWrite when the output cannot be written where it is: its folder is missing or not
// a folder, or the output is a folder itself. An existing output file is fine: the engine replaces it.
std::vector<fernhollow::ToolError> find_unusable_files(const fernhollow::KilnpackOptions& options);

}  // namespace kilnpack
