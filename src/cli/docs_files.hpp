// What describes a program outside its help, written from its outline into a folder given on the command
// line: the man page PROGRAM.1 and the completions PROGRAM.bash, _PROGRAM and PROGRAM.fish.
#pragma once

#include "cli/layer.hpp"

#include "cli/outline.hpp"

#include <string_view>

namespace fernhollow::cli {

// The entry point of the writer of a program's docs; argv names the folder.
int write_docs(int argc, char** argv, std::string_view program, const CommandOutline& outline);

}  // namespace fernhollow::cli
