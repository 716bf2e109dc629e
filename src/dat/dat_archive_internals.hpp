// What an open archive holds, for the library's own code that reads the whole archive at once
// (verification, comparison): its bytes, its header, its chains of blocks and the caller's limits.
#pragma once

#include "dat/layer.hpp"

#include "dat/block_chain.hpp"
#include "dat/mapped_file.hpp"

#include <fernhollow-tools/dat.hpp>

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace fernhollow {

// Where an open archive's bytes are: a file, mapped while the archive is open, or memory its caller holds,
// which nobody can cut short.
class ArchiveBytes {
public:
    explicit ArchiveBytes(MappedFile file) : file_(std::move(file)), bytes_(file_->bytes()) {}
    explicit ArchiveBytes(std::span<const std::byte> held) : bytes_(held) {}

    std::span<const std::byte> bytes() const noexcept { return bytes_; }
    bool cut_short() const noexcept { return file_ && file_->cut_short(); }
    bool seen_cut_short() const noexcept { return file_ && file_->seen_cut_short(); }

private:
    std::optional<MappedFile> file_;
    std::span<const std::byte> bytes_;
};

struct DatArchive::Storage {
    ArchiveBytes file;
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
    static DatArchive made(std::unique_ptr<const Storage> storage) { return DatArchive{std::move(storage)}; }
};

// A file's contents, read from its chain and inflated when compressed, as DatArchive::read gives them.
std::expected<std::vector<std::byte>, DatError> read_file(const DatArchiveInternals::Storage& archive,
                                                          const DatEntry& entry);

// The error of a file cut short while it was read: its message says so.
DatError cut_short_error();

}  // namespace fernhollow
