// The conversion request and its errors as the kilnpack program shows them.
#pragma once

#include "styled_text.hpp"

#include <fernhollow-tools/errors.hpp>
#include <fernhollow-tools/options.hpp>

#include <string>

namespace kilnpack {

// One fact per line: output, profile, boot landblock, then each input in order. Texts are quoted
// and escaped, so no control character of an argument reaches the terminal.
std::string describe_request(const fernhollow::KilnpackOptions& options);

// One line for a person: a rejected request's message, or which file could not be read or written (marked
// as the offending text) and the system's reason; any other error in its diagnostic form. Escaped like
// the request.
StyledText describe_error(const fernhollow::ToolError& error);

}  // namespace kilnpack
