// kilndat's command, outlined for its man page and shell completions.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "cli/outline.hpp"

namespace kilndat {

fernhollow::cli::CommandOutline outline_command();

}  // namespace kilndat
