// The kilnpack front end as its tests and tools use it. One concept per header: matching a command line
// against the command (and its help), reading a landblock, and converting the match into a request.
#pragma once

#include "bin/kilnpack/layer.hpp"

#include "bin/kilnpack/conversion.hpp"
#include "bin/kilnpack/landblock.hpp"
#include "bin/kilnpack/matching.hpp"
