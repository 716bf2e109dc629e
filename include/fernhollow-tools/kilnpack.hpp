// The kilnpack front end in front of a conversion engine: the converter's command line, its help, its
// errors and suggestions, the checks of the request against the filesystem with each input read as a DAT
// archive, and its exit statuses, with the engine's conversion as the last step. C++23.
#pragma once

#include <fernhollow-tools/errors.hpp>
#include <fernhollow-tools/options.hpp>

#include <expected>
#include <functional>
#include <string>
#include <vector>

namespace kilnpack {

// The engine's conversion of a valid request; an error it returns becomes exit status 1.
using Convert = std::function<std::expected<void, fernhollow::ToolError>(const fernhollow::KilnpackOptions&)>;

// The program for these arguments (UTF-8; the first is the program's name), its exit status returned:
// 0 converted, or the help or version shown; 1 an input cannot be read or is no DAT archive that can be,
// the output cannot be written where it is, standard output failed, or `convert` returned an error or let
// an exception escape, each shown as one "error: " line on standard error (the error's sentence, the
// exception's what() or "unknown error", escaped); 2 the command line or the request was rejected, with
// the reason on standard error. `convert` is called once, and only with a request that passed every
// check; nothing is written to standard output around it.
int run_program(std::vector<std::string> arguments, const Convert& convert);

// kilnpack itself: the conversion shows the request, one fact per line, on standard output.
int run_program(std::vector<std::string> arguments);

}  // namespace kilnpack
