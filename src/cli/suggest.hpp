// "Did you mean" for mistyped names.
#pragma once

#include "cli/layer.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace fernhollow::cli {

// The candidate closest to `given`, when one is close enough to be a plausible typo: it differs only
// in case, or by at most one edit (two for names longer than three characters), a swap of neighbours
// counting as one edit. Ties go to the earlier candidate. Failing that, the one candidate that `given`
// begins, ignoring case, since people type the start of a name ("--prof" for "--profile").
std::optional<std::string_view> closest_match(std::string_view given, std::span<const std::string_view> candidates);

}  // namespace fernhollow::cli
