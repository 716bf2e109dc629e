// A conversion request against the filesystem, before the engine is given it. These checks open
// inputs without reading them and create, write or truncate nothing.
#pragma once

#include <fernhollow-tools/errors.hpp>
#include <fernhollow-tools/options.hpp>

#include <vector>

namespace kilnpack {

// A DatOpen for every input that is not a regular file that opens for reading (links followed), in
// order; then a QpxWrite when the output cannot be written where it is: its folder is missing or not
// a folder, or the output is a folder itself. An existing output file is fine: the engine replaces it.
std::vector<fernhollow::ToolError> find_unusable_files(const fernhollow::KilnpackOptions& options);

}  // namespace kilnpack
