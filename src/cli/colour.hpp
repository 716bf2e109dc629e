// Whether text for a person goes out in colour: the conventions people set in their environment, and
// whether a terminal shows the stream.
#pragma once

#include "cli/layer.hpp"

#include "cli/platform.hpp"

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fernhollow::cli {

// The variables' names, written here and nowhere else: the rule reads them, the manual describes them,
// and the tests that run kilnpack clear them from its environment.
namespace colour_variable {
inline constexpr std::string_view no_color = "NO_COLOR";
inline constexpr std::string_view clicolor_force = "CLICOLOR_FORCE";
inline constexpr std::string_view clicolor = "CLICOLOR";
inline constexpr std::string_view term = "TERM";
inline constexpr std::array all{no_color, clicolor_force, clicolor, term};
}  // namespace colour_variable

// The variables that decide it, each as set in the environment; nullopt where unset.
struct ColourEnvironment {
    std::optional<std::string> no_color;
    std::optional<std::string> clicolor_force;
    std::optional<std::string> clicolor;
    std::optional<std::string> term;

    static ColourEnvironment of_this_process();
};

// The rule, in this order: NO_COLOR set and not empty: never (no-color.org); CLICOLOR_FORCE set, not
// empty and not "0": always, into a pipe or a file too; CLICOLOR "0": never; otherwise only onto a
// terminal (`on_terminal`, asked only then) whose TERM is not "dumb", and is set unless
// `terminal_without_term` (a platform whose terminals set none).
bool wants_colour(const ColourEnvironment& environment, bool terminal_without_term,
                  const std::function<bool()>& on_terminal);

// For a stream of this program: its environment, and what the platform says of the stream.
bool wants_colour(platform::Stream stream);

// The variables, as the manual describes them.
struct EnvironmentVariable {
    std::string_view name;
    std::string_view meaning;
};
std::span<const EnvironmentVariable> colour_variables();

}  // namespace fernhollow::cli
