// The files of an archive whose chains are broken or share a block with another record's: each would be read
// with bytes that are not its own, so extraction passes it over, and nothing uses it as a palette.
#pragma once

#include "bin/kilndat/layer.hpp"

#include <fernhollow-tools/dat.hpp>
#include <fernhollow-tools/dat_faults.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace kilndat {

// Each such file, with what is wrong with it (the first fault that names it).
using DamagedChains = std::unordered_map<std::uint32_t, fernhollow::DatDamage>;

// Verification's claims, two bits a block, nothing inflated; nullopt once standard error has been told why
// the archive could not be verified.
std::optional<DamagedChains> damaged_chains(const fernhollow::DatArchive& archive, const std::string& path);

}  // namespace kilndat
