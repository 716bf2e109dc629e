/*
 * Buffers text for standard output and prepares the pieces of text that go into it or into error
 * messages. Output collects what is streamed to it and writes it in large pieces, or line by line
 * on a terminal; the first failed write sticks, and finish() must be called at the end to learn of
 * it. The free functions share no state with it: they pad columns, word refusals to write over a
 * path, and format dates and JSON strings.
 */
#include "bin/kilndat/output.hpp"

#include "cli/messages.hpp"
#include "cli/platform.hpp"
#include "tools/escape.hpp"
#include "tools/path_text.hpp"
#include "tools/utf8.hpp"

#include <fernhollow-tools/dat_types.hpp>

#include <algorithm>
#include <array>
#include <cstdio>

namespace kilndat {
namespace {

// The size at which pending text is written out, 65,536 bytes. It is a threshold and not a limit:
// a longer text is appended whole and written at once.
constexpr std::size_t piece = std::size_t{1} << 16U;

}  // namespace

Output::Output() : by_line_(fernhollow::cli::platform::is_terminal(fernhollow::cli::platform::Stream::Output)) {}

// Writes what is left but has no way to report a failure, so a caller that needs the result calls
// finish() first.
Output::~Output()
{
    flush();
}

Output& Output::operator<<(std::string_view text)
{
    pending_ += text;
    // Only the end of the text given is looked at: on a terminal "a\nb" stays pending until a
    // later text ends in a newline or the threshold is reached.
    if (pending_.size() >= piece || (by_line_ && text.ends_with('\n'))) flush();
    return *this;
}

void Output::flush()
{
    // After a failed write nothing more is tried, but the pending text is still dropped below, so
    // later output does not pile up in memory.
    if (!failed_ && !pending_.empty()) {
        failed_ = !fernhollow::cli::put(pending_);
    }
    pending_.clear();
}

bool Output::finish()
{
    flush();
    return !failed_;
}

std::string padded(std::string text, std::size_t width, bool right)
{
    // Text already as wide as the column comes back whole, never cut. Width counts bytes; "42"
    // padded to 5 on the right side is three spaces and then "42".
    if (text.size() >= width) return text;
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

void tell_error(const fernhollow::cli::StyledText& message)
{
    fernhollow::cli::tell(fernhollow::cli::error_line(message));
}

// Nullopt means the error is neither of the two cases worded here, and the caller has to report it
// in its own way.
std::optional<fernhollow::cli::StyledText> not_written_over(const std::filesystem::path& path, std::error_code error)
{
    const auto named = fernhollow::cli::StyledText{}.append(fernhollow::cli::TextStyle::Offending,
                                                            fernhollow::quoted_text(fernhollow::path_to_utf8(path)));
    // A folder at the name is the reason, with or without --force (Linux says EEXIST or EISDIR for it,
    // Windows that access is denied), and no tip to --force would help. What stands there is asked only to
    // word the refusal, which is already made.
    std::error_code ignored;
    // symlink_status() does not follow a link, so a link to a folder is not itself taken for a
    // folder.
    if (error == std::errc::is_a_directory ||
        std::filesystem::is_directory(std::filesystem::symlink_status(path, ignored))) {
        return fernhollow::cli::StyledText{named}.append(" is a folder, which is not written over");
    }
    if (error == std::errc::file_exists) {
        return fernhollow::cli::StyledText{named}.append(" exists; --force writes over it");
    }
    return std::nullopt;
}

std::size_t type_column_width()
{
    // Worked out on the first call and kept, since the type names do not change while the program
    // runs.
    static const std::size_t widest = [] {
        std::size_t found = 0;
        for (const auto type : fernhollow::all_types()) found = std::max(found, fernhollow::type_name(type).size());
        return found;
    }();
    return widest;
}

// Days since 1970-01-01 to a civil date: H. Hinnant's algorithm, exact for every u32 of seconds.
std::string iso_date(std::uint32_t seconds)
{
    const std::int64_t days = seconds / 86400;
    const std::int64_t in_day = seconds % 86400;
    // Counts days from 0000-03-01. With years starting in March the leap day falls at the year's
    // end, and each era of 400 years has exactly 146097 days.
    const std::int64_t z = days + 719468;
    const std::int64_t era = z / 146097;
    const std::int64_t doe = z - (era * 146097);
    // The divisions take out the leap days before dividing by 365. For day 11016, z is 730484, era
    // 4 and doe 146096, so yoe is (146096 - 100 + 4 - 1) / 365 = 399 and doy is 365; then mp is
    // 11, the day 29, the month 2 and the year 2000: 2000-02-29.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - ((365 * yoe) + (yoe / 4) - (yoe / 100));
    const std::int64_t mp = ((5 * doy) + 2) / 153;
    const std::int64_t day = doy - (((153 * mp) + 2) / 5) + 1;
    // `mp` is 0 for March, so 10 and 11 are January and February, which belong to the next civil
    // year; hence the 1 added below.
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = (yoe + (era * 400)) + (month <= 2 ? 1 : 0);
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",  // NOLINT: fixed format
                  static_cast<long long>(year), static_cast<long long>(month), static_cast<long long>(day),
                  static_cast<long long>(in_day / 3600), static_cast<long long>((in_day / 60) % 60),
                  static_cast<long long>(in_day % 60));
    return text.data();
}

// Gives the text with its quotes. Bytes that are not UTF-8 do not fail: each is replaced by U+FFFD
// and decoding resumes at the next byte, so one bad byte between "a" and "b" leaves both letters
// in place.
std::string json_string(std::string_view text)
{
    std::string out = "\"";
    while (!text.empty()) {
        const auto decoded = fernhollow::decode_utf8(text);
        if (!decoded) {
            out += "\xEF\xBF\xBD";  // U+FFFD
            text.remove_prefix(1);
            continue;
        }
        const auto c = decoded->value;
        if (c == U'"' || c == U'\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (fernhollow::escaped_when_shown(c)) {  // JSON's own \u escape, so that no line shown reorders
            std::array<char, 8> escaped{};
            std::snprintf(escaped.data(), escaped.size(), "\\u%04x", static_cast<unsigned>(c));  // NOLINT
            out += escaped.data();
        } else {
            // Copies the character's own bytes, so text outside ASCII stays as UTF-8.
            out += text.substr(0, decoded->length);
        }
        text.remove_prefix(decoded->length);
    }
    return out + "\"";
}

}  // namespace kilndat
