// What a Linux control group says of the CPU time it allows, read from the texts the kernel gives: the
// platform's file reads them (cpus_linux.cpp); they are read here, on every platform, for the tests.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow {

// The folders below the control groups' root whose quotas hold for this process, from /proc/self/cgroup:
// its group's (cgroup v2: the line "0::/path"; v1: the line of the cpu controller) and each one above it,
// the group's own first. Empty where no line names one.
std::vector<std::string> cpu_cgroup_paths(std::string_view proc_self_cgroup, bool version_2);

// The CPUs a quota allows, rounded up: cgroup v2's cpu.max ("200000 100000": 2; "max 100000": none), or
// v1's cpu.cfs_quota_us and cpu.cfs_period_us (a quota of -1: none). nullopt for none, or a text that says
// nothing readable.
std::optional<std::size_t> cpus_of_cpu_max(std::string_view cpu_max);
std::optional<std::size_t> cpus_of_cfs(std::string_view quota_us, std::string_view period_us);

}  // namespace fernhollow
