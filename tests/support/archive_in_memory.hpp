// An archive that the tests' writer made, opened where it lies in memory: no file written to read it.
#pragma once

#include <fernhollow-tools/dat.hpp>

#include <expected>
#include <span>
#include <string>

namespace fernhollow::tests {

// The string must outlive the archive: a temporary is refused.
inline std::expected<DatArchive, DatError> open_in_memory(const std::string& bytes, const DatLimits& limits = {})
{
    return DatArchive::open(std::as_bytes(std::span{bytes}), limits);
}
std::expected<DatArchive, DatError> open_in_memory(std::string&& bytes, const DatLimits& limits = {}) = delete;

}  // namespace fernhollow::tests
