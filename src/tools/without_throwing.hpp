// Memory the system cannot give, as the readers report it: an error value, never an exception.
#pragma once

#include <fernhollow-tools/dat_faults.hpp>
#include <fernhollow-tools/errors.hpp>

#include <cstdint>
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

// The same for what reads one file, whose fault names it.
template <typename Member>
auto without_throwing(std::uint32_t file_id, Member&& member) -> decltype(member())
{
    try {
        return member();
    } catch (const std::bad_alloc&) {
        return std::unexpected(DatFileFault::out_of_memory(file_id));
    }
}

}  // namespace fernhollow
