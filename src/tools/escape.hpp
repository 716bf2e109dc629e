// How this system writes text inside double quotes: always one line, no control character raw.
#pragma once

#include <string>
#include <string_view>

namespace fernhollow {

// Escapes \" \\ \n \r \t \0; other control characters (U+0001-U+001F, U+007F-U+009F) as \u{xx}; the
// characters that reorder or break the text around them (the bidirectional controls U+061C, U+200E, U+200F,
// U+202A-U+202E, U+2066-U+2069, and the separators U+2028, U+2029) and those that show as nothing (U+00AD,
// U+180E, U+200B-U+200D, U+2060-U+2064, U+FEFF) as \u{xxxx}; bytes that are not valid UTF-8 as \xhh.
// Everything else stays as it is, so the escaping is reversible.
std::string escape_text(std::string_view text);

// escape_text between double quotes.
std::string quoted_text(std::string_view text);

// Whether a character never reaches a reader raw, and escape_text writes it as an escape: a control, or
// one that reorders the text around it or shows as nothing.
bool escaped_when_shown(char32_t c);

}  // namespace fernhollow
