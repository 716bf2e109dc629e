/*
 * Words the damage found in a DAT file, wraps it as an error, and decides which errors end the
 * reading. Damage that is a whole clause already reads the same with or without the file's id.
 */
#include <fernhollow-tools/dat_faults.hpp>

#include "tools/hex.hpp"

#include <system_error>
#include <utility>
#include <variant>

namespace fernhollow {

std::string DatDamage::text() const
{
    switch (form) {
    case Form::Its: return "file " + hex_id(file_id) + "'s " + what;
    case Form::It: return "file " + hex_id(file_id) + " " + what;
    case Form::Clause: break;
    }
    return what;
}

std::string DatDamage::of_it() const
{
    switch (form) {
    case Form::Its: return "its " + what;
    case Form::It: return "it " + what;
    case Form::Clause: break;
    }
    return what;
}

DatFileFault DatFileFault::damaged(DatDamage damage)
{
    const auto id = damage.file_id;
    // The id and the text are taken first, as the return moves `damage` away.
    auto error = DatError::Corruption{damage.text()};
    return {id, std::move(error), std::move(damage)};
}

DatFileFault DatFileFault::out_of_memory(std::uint32_t file_id)
{
    return {file_id, DatError::Io{std::make_error_code(std::errc::not_enough_memory)}, std::nullopt};
}

bool DatFileFault::ends_reading() const
{
    return fernhollow::ends_reading(error);
}

bool ends_reading(const DatError& error)
{
    const auto* io = std::get_if<DatError::Io>(&error.value);
    // Corruption and a lack of memory let reading go on; other I/O errors end it.
    return io != nullptr && io->error != std::errc::not_enough_memory;
}

}  // namespace fernhollow
