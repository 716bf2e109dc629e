/*
 * Supplies one error code whose category gives it a message of its own and makes it equal to a
 * standard condition.
 */
#include "tools/regular_file.hpp"

#include <string>

namespace fernhollow {
namespace {

class FileKindCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "fernhollow file kind"; }
    std::string message(int /*value*/) const override { return "Not a regular file"; }
    std::error_condition default_error_condition(int /*value*/) const noexcept override
    {
        return std::errc::not_supported;
    }
};

}  // namespace

std::error_code not_a_regular_file() noexcept
{
    static const FileKindCategory category;
    // The value is 1 because an error_code of 0 tests as success.
    return {1, category};
}

}  // namespace fernhollow
