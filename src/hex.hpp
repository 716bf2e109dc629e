// Numbers and bytes in hexadecimal, as this system shows them to people.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace fernhollow {

// "0xA9B4": as few digits as the value needs, upper case; offsets and landblocks.
std::string hex(std::uint32_t value);

// "0x0100000A": always eight digits, as file ids are written.
std::string hex_id(std::uint32_t id);

// "1b": a byte as two lower-case digits, as escapes and dumps write it.
std::string hex_byte(std::uint8_t byte);

// "42 54 00 00": each byte as hex_byte writes it, as a dump shows them.
std::string hex_bytes(std::span<const std::byte> bytes);

}  // namespace fernhollow
