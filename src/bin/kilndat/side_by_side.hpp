// Work on every core: items 0 to count - 1 handed out one at a time to this thread and to one more
// thread per core beside it.
#pragma once

#include "bin/kilndat/layer.hpp"

#include <cstddef>
#include <functional>

namespace kilndat {

// The threads that side_by_side works on, this one among them: one a core.
std::size_t threads_side_by_side();

// `work(i)` for each i below `count`, on up to threads_side_by_side() threads at once, and back once all are
// done. `work` must not throw. A thread the system cannot start is done without: this one does the rest.
void side_by_side(std::size_t count, const std::function<void(std::size_t)>& work);

}  // namespace kilndat
