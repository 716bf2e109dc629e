// The reader reaching up into what the programs share: must not compile.
#include "cli/platform.hpp"
