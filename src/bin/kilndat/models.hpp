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
#include <string>
#include <variant>
#include <vector>

namespace kilndat {

struct ModelFile {
    std::vector<std::byte> glb;
    std::vector<NeedFault> needs;  // each record once, in the order the model needed them
};

// A model not written for its size, not for damage: what it would be, in words ("would be a glTF file of
// more than 1000000 nodes, more than kilndat writes").
struct ModelTooLarge {
    std::string would_be;
};

// Why a model's file is not written: its record's damage (an EnvCell's surface index past its list, a cell
// structure its environment lacks), or its size.
using ModelFault = std::variant<fernhollow::DatFileFault, ModelTooLarge>;

// Whether a record of what read_record() gave is a model this writes.
bool is_model(const fernhollow::DatRecord& read);

// The model's file, or why it is not written. A record that is no model: nullopt.
std::optional<std::expected<ModelFile, ModelFault>> model_file(std::uint32_t id, const fernhollow::DatRecord& read,
                                                               ModelSources& sources);

}  // namespace kilndat
