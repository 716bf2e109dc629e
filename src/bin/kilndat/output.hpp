// Lines for standard output gathered and written a large piece at a time, so that a list of many files is
// a few system calls; on a terminal, where a person reads them beside the errors, a line at a time. And
// whether all of it arrived.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "cli/styled_text.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace kilndat {

class Output {
public:
    Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output();

    Output& operator<<(std::string_view text);
    // What is gathered written out now: before a line on standard error that follows it.
    void flush();
    // Everything written out; false, once standard error has been told why, when it did not arrive.
    bool finish();

private:
    std::string pending_;
    bool by_line_;  // standard output is a terminal
    bool failed_ = false;
};

// The line on standard error, at once: "error: " and the message.
void tell_error(const fernhollow::cli::StyledText& message);

// Why a file kilndat writes was not written, where the reason is what stood at its name: it exists
// (`--force writes over it`), or it is a folder; nullopt for any other error.
std::optional<fernhollow::cli::StyledText> not_written_over(const std::filesystem::path& path, std::error_code error);

// The text padded with blanks to `width`, at its left (`right`: aligned right) or its right.
std::string padded(std::string text, std::size_t width, bool right);

// The widest type name, so that the columns after a type line up.
std::size_t type_column_width();

// Seconds since 1970 as a date and time in UTC, ISO 8601: "2014-01-31T12:00:00Z".
std::string iso_date(std::uint32_t seconds);

// Text as a JSON string, quotes included; bytes that are not UTF-8 become U+FFFD, so that the line is
// valid UTF-8 whatever a name holds.
std::string json_string(std::string_view text);

}  // namespace kilndat
