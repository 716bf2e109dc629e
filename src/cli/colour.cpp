/*
 * Reads four environment variables into a ColourEnvironment and applies the rule to them; the rule
 * takes its inputs as arguments, so it can be run without touching the real environment or a
 * terminal.
 */
#include "cli/colour.hpp"

#include <array>
#include <cstdlib>

namespace fernhollow::cli {
namespace {

std::optional<std::string> variable(std::string_view name)
{
    // getenv needs a terminated string, which a string_view does not promise.
    const char* value = std::getenv(std::string{name}.c_str());
    return value == nullptr ? std::nullopt : std::optional<std::string>{value};
}

bool set_and_not_empty(const std::optional<std::string>& value)
{
    return value && !value->empty();
}

}  // namespace

ColourEnvironment ColourEnvironment::of_this_process()
{
    // Filled by position, so the order must match the struct's fields; as all have one type, a
    // swap would still compile.
    return {variable(colour_variable::no_color), variable(colour_variable::clicolor_force),
            variable(colour_variable::clicolor), variable(colour_variable::term)};
}

bool wants_colour(const ColourEnvironment& environment, bool terminal_without_term,
                  const std::function<bool()>& on_terminal)
{
    if (set_and_not_empty(environment.no_color)) return false;
    // A value of "0" does not force colour off, it only falls through to the checks below.
    if (set_and_not_empty(environment.clicolor_force) && environment.clicolor_force != "0") return true;
    if (environment.clicolor == "0") return false;
    // A TERM that is set but empty counts as allowed, since only "dumb" is refused.
    const bool term_allows = environment.term ? *environment.term != "dumb" : terminal_without_term;
    return term_allows && on_terminal();
}

bool wants_colour(platform::Stream stream)
{
    return wants_colour(ColourEnvironment::of_this_process(), platform::terminals_set_no_term(),
                        [stream] { return platform::shows_colour(stream); });
}

std::span<const EnvironmentVariable> colour_variables()
{
    // Static, because the returned span points into it.
    static constexpr std::array<EnvironmentVariable, 4> variables{{
        {colour_variable::no_color, "Set and not empty: no colour, whatever else is set."},
        {colour_variable::clicolor_force,
         "Set, not empty and not 0: colour even where no terminal shows the text, as in a pipe or a file."},
        {colour_variable::clicolor, "0: no colour."},
        {colour_variable::term, "dumb: no colour. Otherwise the help and the errors are coloured where a terminal "
                                "shows them; on POSIX systems only while TERM is set."},
    }};
    return variables;
}

}  // namespace fernhollow::cli
