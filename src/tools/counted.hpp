// A count with its noun, as every sentence of this system says one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fernhollow {

// "1 file", "2 files", "0 files".
std::string counted(std::uint64_t count, std::string_view one, std::string_view many);

// "there is 1 vertex", "there are 4 vertices".
std::string there_are(std::uint64_t count, std::string_view one, std::string_view many);

// "1 byte", "12 bytes".
std::string counted_bytes(std::uint64_t count);

}  // namespace fernhollow
