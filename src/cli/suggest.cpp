#include "cli/suggest.hpp"

#include "tools/ascii.hpp"

#include <algorithm>
#include <vector>

namespace fernhollow::cli {
namespace {

// Edits (insert, delete, substitute, swap neighbours) that turn a into b.
std::size_t edit_distance(std::string_view a, std::string_view b)
{
    const std::size_t width = b.size() + 1;
    std::vector<std::size_t> d((a.size() + 1) * width);
    const auto at = [&d, width](std::size_t i, std::size_t j) -> std::size_t& { return d[(i * width) + j]; };
    for (std::size_t i = 0; i <= a.size(); ++i) at(i, 0) = i;
    for (std::size_t j = 0; j <= b.size(); ++j) at(0, j) = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
            }
        }
    }
    return at(a.size(), b.size());
}

// The candidate closest to `given` within the allowed number of edits.
std::optional<std::string_view> closest_typo(std::string_view given, std::span<const std::string_view> candidates)
{
    const std::size_t allowed = given.size() > 3 ? 2 : 1;
    std::optional<std::string_view> best;
    std::size_t best_distance = allowed + 1;
    for (const auto candidate : candidates) {
        const std::size_t distance =
            fernhollow::equal_ignoring_ascii_case(given, candidate) ? 0 : edit_distance(given, candidate);
        if (distance < best_distance) {
            best = candidate;
            best_distance = distance;
        }
    }
    return best;
}

// The only candidate that is longer than `given` and begins with it; none when several do.
std::optional<std::string_view> only_extension(std::string_view given, std::span<const std::string_view> candidates)
{
    if (given.empty()) return std::nullopt;
    std::optional<std::string_view> found;
    for (const auto candidate : candidates) {
        if (candidate.size() <= given.size() ||
            !fernhollow::equal_ignoring_ascii_case(candidate.substr(0, given.size()), given))
            continue;
        if (found) return std::nullopt;
        found = candidate;
    }
    return found;
}

}  // namespace

std::optional<std::string_view> closest_match(std::string_view given, std::span<const std::string_view> candidates)
{
    // Texts this long are not typos of a short name; also bounds the work on hostile input.
    constexpr std::size_t longest_plausible = 64;
    if (given.size() > longest_plausible) return std::nullopt;
    if (const auto typo = closest_typo(given, candidates)) return typo;
    return only_extension(given, candidates);
}

}  // namespace fernhollow::cli
