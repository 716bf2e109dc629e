// What the fuzz targets that read archives let an archive make the reader spend.
#pragma once

#include <cstdint>

// A compressed file may inflate to 16 MiB: twice that, as its room grows, stays below the malloc limit.
inline constexpr std::uint64_t fuzz_inflated_size_limit = std::uint64_t{16} << 20U;
