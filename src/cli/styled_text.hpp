// Text for a person, with the parts a terminal shows in colour marked; the text itself is plain, so
// without colour it goes out exactly as it is.
#pragma once

#include "cli/layer.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fernhollow::cli {

enum class TextStyle : std::uint8_t {
    ErrorLabel,    // "error:"
    Offending,     // the argument or value that was refused
    Suggestion,    // what to type instead
    Heading,       // "Usage:", "Options:"
    ArgumentName,  // "--profile <PROFILE>" in the help's lists
};

// Which bytes of a text are in which style.
struct StyledSpan {
    std::size_t offset;
    std::size_t length;
    TextStyle style;

    friend bool operator==(const StyledSpan&, const StyledSpan&) = default;
};

struct StyledText {
    std::string text;
    std::vector<StyledSpan> spans;  // in order, none overlapping

    StyledText& append(std::string_view plain);
    StyledText& append(TextStyle style, std::string_view styled);
    StyledText& append(std::string_view more, std::span<const StyledSpan> more_spans);
    StyledText& append(const StyledText& other) { return append(other.text, other.spans); }
};

// The text with each span between an ANSI SGR sequence and a reset; the text alone without colour.
std::string rendered(const StyledText& text, bool colour);

// The SGR sequence that begins a style, and the one that ends every style.
std::string_view sgr_start(TextStyle style);
inline constexpr std::string_view sgr_reset = "\x1b[0m";

}  // namespace fernhollow::cli
