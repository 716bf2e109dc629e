// The conversion request as the kilnpack program shows it.
#pragma once

#include "options.hpp"

#include <string>

namespace kilnpack {

// One fact per line: output, profile, boot landblock, then each input in order. Texts are quoted
// and escaped, so no control character of an argument reaches the terminal.
std::string describe_request(const fernhollow::KilnpackOptions& options);

}  // namespace kilnpack
