/*
 * Renders styled text for a stream and sends it through the platform's write. print goes on to
 * put, which reports a failure on standard error through tell; tell drops its own error, so a
 * failure there cannot start another report.
 */
#include "cli/messages.hpp"

#include "cli/colour.hpp"
#include "tools/escape.hpp"

#include <tuple>

namespace fernhollow::cli {

std::error_code write(platform::Stream stream, const StyledText& text)
{
    return platform::write(stream, rendered(text, wants_colour(stream)));
}

StyledText error_line(const StyledText& message)
{
    return StyledText{}.append(TextStyle::ErrorLabel, "error:").append(" ").append(message).append("\n");
}

StyledText rejection(const StyledText& message)
{
    // error_line has already ended its line, so the first newline here leaves a blank one.
    return error_line(message).append("\nFor more information, try '--help'.\n");
}

void tell(const StyledText& text)
{
    std::ignore = write(platform::Stream::Error, text);
}

bool print(const StyledText& text)
{
    return put(rendered(text, wants_colour(platform::Stream::Output)));
}

bool put(std::string_view bytes)
{
    const auto error = platform::write(platform::Stream::Output, bytes);
    if (!error) return true;
    tell(error_line(StyledText{}.append("cannot write to standard output: " + escape_text(error.message()))));
    return false;
}

}  // namespace fernhollow::cli
