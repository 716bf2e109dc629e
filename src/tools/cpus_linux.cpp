// The CPUs this process may use, on Linux: its affinity, and its control group's quota.
#include "tools/cpu_quota.hpp"
#include "tools/thread_pool.hpp"

#include <sched.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <thread>

namespace fernhollow {
namespace {

// A small file of the kernel's, whole; empty where it cannot be read. Its size is bounded: these are lines.
std::string kernel_text(const std::string& path)
{
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "re");  // NOLINT(cppcoreguidelines-owning-memory): closed below
    if (file == nullptr) return text;
    std::array<char, 4096> buffer{};
    const auto read = std::fread(buffer.data(), 1, buffer.size(), file);
    std::fclose(file);
    text.assign(buffer.data(), read);
    return text;
}

std::size_t affinity_cpus()
{
    // Room for far more CPUs than any machine has: a smaller set fails on machines with more.
    constexpr int most = 8192;
    cpu_set_t* set = CPU_ALLOC(most);
    if (set == nullptr) return std::max(1U, std::thread::hardware_concurrency());
    const auto size = CPU_ALLOC_SIZE(most);
    const int counted = ::sched_getaffinity(0, size, set) == 0 ? CPU_COUNT_S(size, set) : 0;
    CPU_FREE(set);
    return counted > 0 ? static_cast<std::size_t>(counted) : std::max(1U, std::thread::hardware_concurrency());
}

// The least of the quotas of the process's group and those above it.
std::optional<std::size_t> quota_cpus()
{
    const auto groups = kernel_text("/proc/self/cgroup");
    std::optional<std::size_t> least;
    const auto take = [&](std::optional<std::size_t> cpus) {
        if (cpus && (!least || *cpus < *least)) least = cpus;
    };
    for (const auto& path : cpu_cgroup_paths(groups, true)) {
        take(cpus_of_cpu_max(kernel_text("/sys/fs/cgroup" + (path == "/" ? std::string{} : path) + "/cpu.max")));
    }
    for (const auto& path : cpu_cgroup_paths(groups, false)) {
        for (const auto* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
            const auto folder = mount + (path == "/" ? std::string{} : path);
            take(cpus_of_cfs(kernel_text(folder + "/cpu.cfs_quota_us"), kernel_text(folder + "/cpu.cfs_period_us")));
        }
    }
    return least;
}

}  // namespace

std::size_t usable_cpus()
{
    const auto allowed = affinity_cpus();
    const auto quota = quota_cpus();
    return std::max<std::size_t>(1, quota ? std::min(allowed, *quota) : allowed);
}

}  // namespace fernhollow
