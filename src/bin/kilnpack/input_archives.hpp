// The request's inputs read as archives, as the engine will read them: each opened and its directory
// walked whole. The files' contents are the engine's to read.
#pragma once

#include "bin/kilnpack/layer.hpp"

#include <fernhollow-tools/dat.hpp>
#include <fernhollow-tools/options.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace kilnpack {

// What the request shows of an input that reads as an archive.
struct InputArchive {
    fernhollow::DatKind kind;
    std::size_t files;
    std::optional<fernhollow::DatIteration> iteration;  // nullopt: the archive holds no iteration record

    friend bool operator==(const InputArchive&, const InputArchive&) = default;
};

// The input opened, its directory walked and its iteration record decoded: the first fault found. Given
// `ids`, the walk also keeps there each file's id, ascending; not the iteration record's, which each archive
// holds about itself, so that it is no file two archives could clash over.
std::expected<InputArchive, fernhollow::DatError> read_input_archive(const std::filesystem::path& path,
                                                                     std::vector<std::uint32_t>* ids = nullptr);

// For each input, whether its explicit namespace is another input's too: the inputs whose ids are compared.
// Inputs without an explicit namespace are the engine's to place.
std::vector<bool> compared_inputs(const fernhollow::KilnpackOptions& options);

// Two inputs under one explicit namespace that hold the same file: the one archive cannot hold both.
struct SharedFile {
    std::size_t first;  // the inputs, by their place in the request
    std::size_t second;
    fernhollow::DatError::DuplicateNamespacedId clash;
};

// The first two inputs in the request's order under the same explicit namespace that share an id, and
// the lowest id they share; `ids` holds each input's, as read_input_archive keeps them (empty for an input
// not compared).
std::optional<SharedFile> find_shared_file(const fernhollow::KilnpackOptions& options,
                                           std::span<const std::vector<std::uint32_t>> ids);

}  // namespace kilnpack
