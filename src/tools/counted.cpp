/*
 * Puts a number before the noun form that fits it: the singular goes with exactly 1, so 0 takes
 * the plural, and callers supply both forms.
 */
#include "tools/counted.hpp"

namespace fernhollow {

std::string counted(std::uint64_t count, std::string_view one, std::string_view many)
{
    return std::to_string(count) + " " + std::string{count == 1 ? one : many};
}

std::string there_are(std::uint64_t count, std::string_view one, std::string_view many)
{
    return (count == 1 ? "there is " : "there are ") + counted(count, one, many);
}

std::string counted_bytes(std::uint64_t count)
{
    return counted(count, "byte", "bytes");
}

}  // namespace fernhollow
