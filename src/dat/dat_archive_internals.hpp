// What an open archive holds, for the library's own code that reads the whole archive at once
// (verification, comparison): the mapped file, its header, its chains of blocks and the caller's limits.
#pragma once

#include "block_chain.hpp"
#include "mapped_file.hpp"

#include <fernhollow-tools/dat.hpp>

#include <cstddef>
#include <expected>
#include <span>
#include <vector>

namespace fernhollow {

struct DatArchive::Storage {
    MappedFile file;
    DatHeader header;
    BlockChains chains;
    DatLimits limits;
};

// A compressed file's stored bytes inflated: DecompressionFailed unless they yield exactly the length they
// claim, within the limit; Corruption for stored bytes too short to hold that length.
std::expected<std::vector<std::byte>, DatError> inflate_file(const DatEntry& entry, std::span<const std::byte> stored,
                                                             const DatLimits& limits);

struct DatArchiveInternals {
    using Storage = DatArchive::Storage;
    static const Storage& of(const DatArchive& archive) { return *archive.storage_; }
};

// A file's contents, read from its chain and inflated when compressed, as DatArchive::read gives them.
std::expected<std::vector<std::byte>, DatError> read_file(const DatArchiveInternals::Storage& archive,
                                                          const DatEntry& entry);

// The error of a file cut short while it was read: its message says so.
DatError cut_short_error();

}  // namespace fernhollow
