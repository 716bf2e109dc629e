// kilndat reaching into the reader's own headers: must not compile.
#include "dat/block_chain.hpp"
