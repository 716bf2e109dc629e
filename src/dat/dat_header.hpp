// The archive's header: recognised, decoded, and checked against the file that holds it.
#pragma once

#include "dat/layer.hpp"

#include <fernhollow-tools/dat.hpp>

#include <cstddef>
#include <expected>
#include <span>

namespace fernhollow {

// The header's fields, from the first bytes of a file: InvalidMagic when no archive signature is at
// 0x140 (a file too short to hold one among them), UnsupportedVersion when the older layout's is at 0x12C,
// BinaryRead when the file holds the signature but ends before the header does.
std::expected<DatHeader, DatError> decode_header(std::span<const std::byte> file);

// decode_header, then the header against itself and the file: a block size this reader can follow
// (Corruption), and no archive longer than the file (BinaryRead: the file is truncated).
std::expected<DatHeader, DatError> read_header(std::span<const std::byte> file);

}  // namespace fernhollow
