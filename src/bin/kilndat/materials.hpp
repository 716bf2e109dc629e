// A surface as a glTF material: a picture, or a plain colour turned from sRGB to linear; translucency in the
// colour's alpha; clipped pictures cut at half their alpha, translucent ones blended; luminosity and
// diffuse, which glTF has no field for, in its extras.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "bin/kilndat/gltf.hpp"
#include "bin/kilndat/model_sources.hpp"

#include <fernhollow-tools/dat_contents.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kilndat {

// An sRGB channel of 0 to 255 as glTF's linear value.
float linear_channel(std::uint8_t channel);

// The material of surface `id`: as `surface` says (none: it could not be had, and the material is glTF's
// defaults under its name), showing `picture` as texture `texture` where it has one.
gltf::Material material_of(std::uint32_t id, const fernhollow::DatSurface* surface, const Picture* picture,
                           std::optional<std::size_t> texture);

}  // namespace kilndat
