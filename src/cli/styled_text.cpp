/*
 * Keeps text and style marks apart while a message is built, and joins them as ANSI sequences only
 * when rendered() is asked for colour; appends go at the end, so offsets already recorded stay
 * right.
 */
#include "cli/styled_text.hpp"

namespace fernhollow::cli {

StyledText& StyledText::append(std::string_view plain)
{
    text += plain;
    return *this;
}

StyledText& StyledText::append(TextStyle style, std::string_view styled)
{
    // Recorded before the text grows: size() is where the styled part will begin, 2 for one
    // appended to "ab".
    if (!styled.empty()) spans.push_back({text.size(), styled.size(), style});
    text += styled;
    return *this;
}

StyledText& StyledText::append(std::string_view more, std::span<const StyledSpan> more_spans)
{
    for (const auto& span : more_spans) spans.push_back({text.size() + span.offset, span.length, span.style});
    text += more;
    return *this;
}

std::string_view sgr_start(TextStyle style)
{
    switch (style) {
    case TextStyle::ErrorLabel: return "\x1b[1;31m";  // bold red
    case TextStyle::Offending: return "\x1b[33m";     // yellow
    case TextStyle::Suggestion: return "\x1b[32m";    // green
    case TextStyle::Heading: return "\x1b[1;4m";      // bold, underlined
    case TextStyle::ArgumentName: return "\x1b[1m";   // bold
    }
    return "";
}

std::string rendered(const StyledText& text, bool colour)
{
    if (!colour) return text.text;
    const std::string_view plain = text.text;
    std::string out;
    std::size_t done = 0;
    for (const auto& span : text.spans) {
        // Needs spans in order and apart: an offset below `done` would wrap the unsigned
        // subtraction.
        out.append(plain.substr(done, span.offset - done)).append(sgr_start(span.style));
        out.append(plain.substr(span.offset, span.length)).append(sgr_reset);
        done = span.offset + span.length;
    }
    return out.append(plain.substr(done));
}

}  // namespace fernhollow::cli
