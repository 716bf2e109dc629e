// The iteration record: which iterations (patches) of the client the archive holds.
#pragma once

#include "dat/layer.hpp"

#include <fernhollow-tools/dat.hpp>

#include <cstddef>
#include <expected>
#include <span>

namespace fernhollow {

// The record's bytes decoded: an i32 N, then (run, start) pairs of i32 until the runs' lengths add up to N.
// Corruption naming the record for anything else.
std::expected<DatIteration, DatError> decode_iteration(std::span<const std::byte> record);

}  // namespace fernhollow
