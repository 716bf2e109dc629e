// kilnpack's command, outlined for its man page and shell completions.
#pragma once

#include "bin/kilnpack/layer.hpp"

#include "cli/outline.hpp"

namespace kilnpack {

fernhollow::cli::CommandOutline outline_command();

}  // namespace kilnpack
