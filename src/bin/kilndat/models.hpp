// Models as glTF binary files: a GfxObj, a Setup (a node a part, placed by its Resting frame, else its
// Default one), an Environment (a node a cell structure) and an EnvCell (its structure with its surfaces,
// placed by its frame, and its static objects beside it), under one root that turns the archive's z up into
// glTF's y up. What a model needs of other records is had from `sources`; what could not be had is left
// out and said in `needs`, once each.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "bin/kilndat/model_sources.hpp"

#include <fernhollow-tools/dat_contents.hpp>
#include <fernhollow-tools/dat_faults.hpp>

#include <cstddef>
#include <expected>
#include <optional>
#include <vector>

namespace kilndat {

struct ModelFile {
    std::vector<std::byte> glb;
    std::vector<NeedFault> needs;  // each record once, in the order the model needed them
};

// Whether a record of what read_record() gave is a model this writes.
bool is_model(const fernhollow::DatRecord& read);

// The model's file; the model's own damage where it is damaged (an EnvCell's surface index past its list, a
// cell structure its environment lacks, a file too large for glTF). A record that is no model: nullopt.
std::optional<std::expected<ModelFile, fernhollow::DatFileFault>>
model_file(std::uint32_t id, const fernhollow::DatRecord& read, ModelSources& sources);

}  // namespace kilndat
