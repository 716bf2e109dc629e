// Boot landblocks as the command line writes them: unsigned 32-bit, in hexadecimal.
#pragma once

#include "bin/kilnpack/layer.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kilnpack {

// The --boot-landblock value: hexadecimal, optional 0x/0X prefix and single '+'. The error is the full
// text `invalid hex u32 "<value>": <reason>`.
std::expected<std::uint32_t, std::string> parse_landblock_hex(std::string_view value);

// The landblock as the help shows a default and the program shows the request, "0xA9B4"; read back by
// parse_landblock_hex.
std::string landblock_hex(std::uint32_t landblock);

}  // namespace kilnpack
