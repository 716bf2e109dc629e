/*
 * Gives a file cut short its own error code, which still equals std::errc::io_error through the
 * category's default condition.
 */
#include "dat/mapped_file.hpp"

#include <string>
#include <system_error>

namespace fernhollow {
namespace {

class CutShortCategory final : public std::error_category {
public:
    const char* name() const noexcept override { return "fernhollow cut short"; }
    std::string message(int /*value*/) const override { return "the file was cut short while it was read"; }
    std::error_condition default_error_condition(int /*value*/) const noexcept override { return std::errc::io_error; }
};

}  // namespace

std::error_code cut_short_while_read() noexcept
{
    // Categories compare by address, so each code must share this object.
    static const CutShortCategory category;
    return {1, category};
}

}  // namespace fernhollow
