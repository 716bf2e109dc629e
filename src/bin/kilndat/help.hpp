// kilndat's help, from the table of subcommands: the program's, and each subcommand's, which ends with what
// its exit statuses mean.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "bin/kilndat/subcommands.hpp"
#include "cli/styled_text.hpp"

namespace kilndat {

fernhollow::cli::StyledText program_help();
fernhollow::cli::StyledText subcommand_help(const Subcommand& subcommand);

}  // namespace kilndat
