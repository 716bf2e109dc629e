// Memory the system cannot give, as the readers report it: an error value, never an exception.
#pragma once

#include <fernhollow-tools/errors.hpp>

#include <expected>
#include <new>
#include <system_error>

namespace fernhollow {

inline DatError out_of_memory()
{
    return DatError::Io{std::make_error_code(std::errc::not_enough_memory)};
}

// What `member` gives, or Io (not_enough_memory) where the system had no room for it: no exception leaves
// the reader.
template <typename Member>
auto without_throwing(Member&& member) -> decltype(member())
{
    try {
        return member();
    } catch (const std::bad_alloc&) {
        return std::unexpected(out_of_memory());
    }
}

}  // namespace fernhollow
