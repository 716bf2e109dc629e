// The conversion request and its errors as the kilnpack program shows them.
#pragma once

#include "bin/kilnpack/layer.hpp"

#include "bin/kilnpack/input_archives.hpp"
#include "bin/kilnpack/request_check.hpp"
#include "cli/styled_text.hpp"

#include <fernhollow-tools/errors.hpp>
#include <fernhollow-tools/options.hpp>

#include <span>
#include <string>

namespace kilnpack {

// One fact per line: output, profile, boot landblock, then each input in order with what it is, where
// `archives` says (one per input): its kind, its number of files and its iteration. Texts are quoted and
// escaped, so no control character of an argument reaches the terminal.
std::string describe_request(const fernhollow::KilnpackOptions& options, std::span<const InputArchive> archives = {});

// One line for a person: a rejected request's message, or which file could not be read or written (marked
// as the offending text) and the system's reason; any other error as the library's sentence for it.
// Escaped like the request; the front end's own messages are escaped as they are made.
fernhollow::cli::StyledText describe_error(const fernhollow::ToolError& error);

// A file the request cannot use: an input that cannot be read or is no archive that can be, or an output
// that cannot be written.
fernhollow::cli::StyledText describe_problem(const FileProblem& problem);

// Two inputs that would put the same file into one namespace.
fernhollow::cli::StyledText describe_shared_file(const fernhollow::KilnpackOptions& options, const SharedFile& shared);

}  // namespace kilnpack
