// The archive must never be written over one of its sources: the output may not be an input. Asked twice,
// as the program tells (program.cpp): by spelling when the request is made, and by the filesystem's
// identity before the engine is given it.
#pragma once

#include "bin/kilnpack/layer.hpp"

#include <fernhollow-tools/errors.hpp>
#include <fernhollow-tools/options.hpp>

#include <optional>

namespace kilnpack {

// A Validation refusal when the output is spelled as an input, compared lexically and asking nothing of
// the filesystem: "a.dat", "./a.dat" and "x/../a.dat" are one path, and so are "A.DAT" and ".\\a.dat" where
// file names ignore case (Windows).
std::optional<fernhollow::ToolError> find_output_spelled_as_input(const fernhollow::KilnpackOptions& options);

// The same refusal when the output is an input's file by another name: an absolute spelling, a symbolic or
// hard link, a path through a linked folder. An output that does not exist yet is no input's file.
std::optional<fernhollow::ToolError> find_output_among_inputs(const fernhollow::KilnpackOptions& options);

}  // namespace kilnpack
