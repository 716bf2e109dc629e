/*
 * Turns the text of control group files into folder paths and whole CPU counts, without opening a
 * file itself. A caller first asks for the group's folders, then hands over the quota text found
 * in each. Both quota formats end in the same rounding step, and a text that is empty, malformed
 * or without a limit gives nullopt, so a caller can simply pass over it.
 */
#include "tools/cpu_quota.hpp"

#include <charconv>
#include <cstdint>

namespace fernhollow {
namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

// The whole trimmed text must be one decimal number: "-1\n" gives -1, while "12x" and an empty
// text give nullopt.
std::optional<std::int64_t> number(std::string_view text)
{
    text = trimmed(text);
    std::int64_t value = 0;
    const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (fault != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A quota of `quota` in every `period`, both in microseconds, as whole CPUs rounded up.
std::optional<std::size_t> cpus_of(std::int64_t quota, std::int64_t period)
{
    // This turns v1's quota of -1 into no limit, and keeps a period of 0 from being divided by.
    if (quota <= 0 || period <= 0) return std::nullopt;
    // A quota of 150000 in 100000 gives 249999 / 100000, so 2: one and a half CPUs count as two.
    return static_cast<std::size_t>((quota + period - 1) / period);
}

// The path and each folder above it, the path first: "/a/b" gives "/a/b", "/a", "/".
std::vector<std::string> with_parents(std::string_view path)
{
    std::vector<std::string> paths;
    if (path.empty() || path.front() != '/') return paths;
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    for (;;) {
        paths.emplace_back(path);
        if (path == "/") break;
        const auto slash = path.rfind('/');
        // A slash at 0 means the parent is the root; cutting there would leave an empty path,
        // which never equals "/" and would loop forever.
        path = slash == 0 ? std::string_view{"/"} : path.substr(0, slash);
    }
    return paths;
}

}  // namespace

std::vector<std::string> cpu_cgroup_paths(std::string_view proc_self_cgroup, bool version_2)
{
    while (!proc_self_cgroup.empty()) {
        const auto end = proc_self_cgroup.find('\n');
        const auto line = proc_self_cgroup.substr(0, end);
        proc_self_cgroup = end == std::string_view::npos ? std::string_view{} : proc_self_cgroup.substr(end + 1);
        // hierarchy-ID:controller-list:path
        const auto first = line.find(':');
        // Only the first two colons divide the line, so a path may hold colons of its own.
        const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos) continue;
        const auto controllers = line.substr(first + 1, second - first - 1);
        const auto path = line.substr(second + 1);
        if (version_2 && line.substr(0, first) == "0" && controllers.empty()) return with_parents(path);
        if (!version_2) {
            for (std::string_view rest = controllers; !rest.empty();) {
                const auto comma = rest.find(',');
                // Names are compared whole, so "cpuset" or "cpuacct" is not taken for "cpu".
                if (rest.substr(0, comma) == "cpu") return with_parents(path);
                rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
            }
        }
    }
    return {};
}

std::optional<std::size_t> cpus_of_cpu_max(std::string_view cpu_max)
{
    cpu_max = trimmed(cpu_max);
    const auto space = cpu_max.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const auto quota = cpu_max.substr(0, space);
    if (quota == "max") return std::nullopt;
    const auto q = number(quota);
    const auto p = number(cpu_max.substr(space + 1));
    if (!q || !p) return std::nullopt;
    return cpus_of(*q, *p);
}

std::optional<std::size_t> cpus_of_cfs(std::string_view quota_us, std::string_view period_us)
{
    const auto q = number(quota_us);
    const auto p = number(period_us);
    if (!q || !p) return std::nullopt;
    return cpus_of(*q, *p);
}

}  // namespace fernhollow
