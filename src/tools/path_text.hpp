// Paths to and from UTF-8 text, whatever encoding the platform holds paths in.
#pragma once

#include <filesystem>
#include <string>

namespace fernhollow {

// The path named by UTF-8 text. Where paths are held as bytes, the text's buffer becomes the path's;
// where they are UTF-16, never throws: a surrogate's three bytes name that surrogate, as
// utf8_from_utf16 writes it, and any other byte that is not UTF-8 becomes U+FFFD.
std::filesystem::path path_from_utf8(std::string text);

// The path as UTF-8 text, the form in which this system shows and compares paths as text.
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace fernhollow
