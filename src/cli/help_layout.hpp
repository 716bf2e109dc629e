// How the programs lay out their help alike: sections under headings, and each argument's names with its
// help indented beneath them, never wrapped.
#pragma once

#include "cli/layer.hpp"

#include "cli/styled_text.hpp"

#include <string>
#include <string_view>

namespace fernhollow::cli::help_layout {

// What an argument's help and the lines after it are indented by.
inline constexpr std::string_view indent = "          ";

// A section's heading, a blank line before it: "\nOptions:\n".
inline void heading(StyledText& help, std::string_view text)
{
    help.append("\n").append(TextStyle::Heading, text).append("\n");
}

// A line of text beneath an argument's names.
inline void indented(StyledText& help, std::string_view text)
{
    help.append(std::string{indent}).append(text).append("\n");
}

}  // namespace fernhollow::cli::help_layout
