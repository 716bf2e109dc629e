// Shell completion scripts for the command, written from its outline: option names, the accepted
// values of an option (with their descriptions where the shell shows them), nothing for other option
// values, file names for the positional paths, nothing after a flag that ends the command.
#pragma once

#include "cli/layer.hpp"

#include "cli/outline.hpp"

#include <string>
#include <string_view>

namespace fernhollow::cli {

std::string bash_completion(const CommandOutline& outline, std::string_view program);
std::string zsh_completion(const CommandOutline& outline, std::string_view program);
std::string fish_completion(const CommandOutline& outline, std::string_view program);

}  // namespace fernhollow::cli
