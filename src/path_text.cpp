#include "path_text.hpp"

#include <string_view>
#include <type_traits>

namespace fernhollow {

// Where a path holds bytes (POSIX) they are the UTF-8 text itself. Elsewhere (Windows: UTF-16) the
// conversion goes through char8_t, never through the process's narrow code page.
constexpr bool paths_hold_bytes = std::is_same_v<std::filesystem::path::value_type, char>;

std::filesystem::path path_from_utf8(std::string text)
{
    if constexpr (paths_hold_bytes) {
        return {std::move(text)};
    } else {
        return {std::u8string_view{reinterpret_cast<const char8_t*>(text.data()), text.size()}};
    }
}

std::string path_to_utf8(const std::filesystem::path& path)
{
    if constexpr (paths_hold_bytes) {
        return path.native();
    } else {
        const auto text = path.u8string();
        return {text.begin(), text.end()};
    }
}

}  // namespace fernhollow
