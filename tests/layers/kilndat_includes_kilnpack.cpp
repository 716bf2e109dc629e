// kilndat reaching into kilnpack's own headers: must not compile.
#include "bin/kilnpack/report.hpp"
