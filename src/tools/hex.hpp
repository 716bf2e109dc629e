// Numbers and bytes in hexadecimal, as this system shows them to people.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace fernhollow {

// "0xA9B4": as few digits as the value needs, upper case; offsets and landblocks.
std::string hex(std::uint32_t value);

// "0x0100000A": always eight digits, as file ids are written.
std::string hex_id(std::uint32_t id);

// "1b": a byte as two lower-case digits, as escapes and dumps write it.
std::string hex_byte(std::uint8_t byte);

// "42 54 00 00": each byte as hex_byte writes it, as a dump shows them.
std::string hex_bytes(std::span<const std::byte> bytes);

// Why hexadecimal digits are no u32.
enum class HexFault { Empty, InvalidDigit, TooLarge };

// Hexadecimal digits, in either case and with no prefix, as a u32: the one reader of them, for landblocks
// and file ids alike. Read left to right, so that the first problem met decides the fault.
std::expected<std::uint32_t, HexFault> read_hex_u32(std::string_view digits);

}  // namespace fernhollow
