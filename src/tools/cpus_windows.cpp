// The CPUs this process may use, on Windows: those of its affinity mask (its processor group's).
#include "tools/thread_pool.hpp"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

namespace fernhollow {

std::size_t usable_cpus()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) == 0 || process == 0) {
        return std::max(1U, std::thread::hardware_concurrency());
    }
    return static_cast<std::size_t>(std::popcount(static_cast<std::uint64_t>(process)));
}

}  // namespace fernhollow
