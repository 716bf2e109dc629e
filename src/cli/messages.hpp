// How the programs speak to a person: text on a stream in colour where it is wanted, error lines, and the
// line that ends a rejected command line.
#pragma once

#include "cli/layer.hpp"

#include "cli/platform.hpp"
#include "cli/styled_text.hpp"

#include <string_view>
#include <system_error>

namespace fernhollow::cli {

// Text for a person on the stream: in colour where the environment and the stream want it.
std::error_code write(platform::Stream stream, const StyledText& text);

// "error: " and the message, a line of its own.
StyledText error_line(const StyledText& message);

// The error line of a rejected command line, and where to read more.
StyledText rejection(const StyledText& message);

// On standard error, the last resort: when it fails too, nothing is left to tell it to.
void tell(const StyledText& text);

// On standard output; false, once standard error has been told why, when it did not take all of it.
bool print(const StyledText& text);

// Bytes on standard output as they are, as print() tells a failure.
bool put(std::string_view bytes);

}  // namespace fernhollow::cli
