// kilnpack's command, outlined for its man page and shell completions.
#pragma once

#include "outline.hpp"

namespace kilnpack {

fernhollow::cli::CommandOutline outline_command();

}  // namespace kilnpack
