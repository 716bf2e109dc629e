// The CPUs this process may use, where the system says no more than how many there are (macOS).
#include "tools/thread_pool.hpp"

#include <algorithm>
#include <thread>

namespace fernhollow {

std::size_t usable_cpus()
{
    return std::max(1U, std::thread::hardware_concurrency());
}

}  // namespace fernhollow
