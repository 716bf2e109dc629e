#include "tools/path_text.hpp"

#include "tools/utf8.hpp"

#include <string_view>
#include <type_traits>

namespace fernhollow {
namespace {

// Where a path holds bytes (POSIX) they are the UTF-8 text itself. Elsewhere (Windows: UTF-16) the
// conversion is done here, in both directions, never through the process's narrow code page nor the
// standard library's UTF-8 conversion, which throws on the three bytes of an unpaired surrogate: such a
// name (a Windows file or program name may hold one) keeps its surrogate both ways. Templates, so that
// only the branch of this platform's path is compiled.
template <typename Path>
constexpr bool holds_bytes = std::is_same_v<typename Path::value_type, char>;

template <typename Path>
Path from_utf8(std::string text)
{
    if constexpr (holds_bytes<Path>) {
        return Path{std::move(text)};
    } else {
        return Path{wide_from_utf8(text)};
    }
}

template <typename Path>
std::string to_utf8(const Path& path)
{
    if constexpr (holds_bytes<Path>) {
        return path.native();
    } else {
        return utf8_from_wide(path.native());
    }
}

}  // namespace

std::filesystem::path path_from_utf8(std::string text)
{
    return from_utf8<std::filesystem::path>(std::move(text));
}

std::string path_to_utf8(const std::filesystem::path& path)
{
    return to_utf8(path);
}

}  // namespace fernhollow
