// Each subcommand of kilndat, run: its exit status.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "bin/kilndat/command.hpp"

namespace kilndat {

int run_info(const InfoArgs& args);
int run_list(const ListArgs& args);
int run_verify(const VerifyArgs& args);
int run_compare(const CompareArgs& args);
int run_extract(const ExtractArgs& args);

}  // namespace kilndat
