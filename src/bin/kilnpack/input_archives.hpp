// The request's inputs read as archives, as the engine will read them: each opened and its directory
// walked whole. The files' contents are the engine's to read.
#pragma once

#include <fernhollow-tools/dat.hpp>
#include <fernhollow-tools/options.hpp>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>

namespace kilnpack {

// What the request shows of an input that reads as an archive.
struct InputArchive {
    fernhollow::DatKind kind;
    std::size_t files;
    std::optional<fernhollow::DatIteration> iteration;  // nullopt: the archive holds no iteration record

    friend bool operator==(const InputArchive&, const InputArchive&) = default;
};

// The input opened, its directory walked and its iteration record decoded: the first fault found.
std::expected<InputArchive, fernhollow::DatError> read_input_archive(const std::filesystem::path& path);

// Two inputs under one explicit namespace that hold the same file: the one archive cannot hold both.
struct SharedFile {
    std::size_t first;  // the inputs, by their place in the request
    std::size_t second;
    fernhollow::DatError::DuplicateNamespacedId clash;
};

// The first two inputs in the request's order under the same explicit namespace that share an id, and
// the lowest id they share. Inputs without an explicit namespace are the engine's to place, so they are
// not compared; nor is the iteration record, which each archive holds about itself. Every input is an
// archive whose walk succeeds.
std::optional<SharedFile> find_shared_file(const fernhollow::KilnpackOptions& options);

}  // namespace kilnpack
