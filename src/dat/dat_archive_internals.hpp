// What an open archive holds, for the library's own code that reads the whole archive at once
// (verification, comparison): its bytes, its header, its chains of blocks and the caller's limits.
#pragma once

#include "dat/layer.hpp"

#include "dat/block_chain.hpp"
#include "dat/inflate.hpp"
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

// A compressed file's stored bytes that do not inflate to the length they claim: DecompressionFailed.
DatFileFault not_inflated(std::uint32_t id);

// The length a compressed file's stored bytes claim, from their first bytes (`head`, four of them, or all
// there are where they are fewer) and how many they are: DecompressionFailed where it passes the limit, or
// what the stream after it could inflate to; the file's damage where they are too few to hold it.
std::expected<std::uint64_t, DatFileFault> claimed_length(std::uint32_t id, std::span<const std::byte> head,
                                                          std::uint64_t stored_size, const DatLimits& limits);

// A compressed file's stored bytes inflated: DecompressionFailed unless they yield exactly the length they
// claim, within the limit; Corruption for stored bytes too short to hold that length.
std::expected<std::vector<std::byte>, DatFileFault>
inflate_file(const DatEntry& entry, std::span<const std::byte> stored, const DatLimits& limits);

// A compressed file's stored bytes checked as its chain is read, a piece at a time, with nothing kept: what
// read() would find of them (their claim, their inflation), in zlib's memory alone whatever their size.
class StoredBytesCheck {
public:
    StoredBytesCheck(const DatEntry& entry, const DatLimits& limits) : entry_(entry), limits_(&limits) {}

    // The next piece of the stored bytes, in order.
    void take(std::span<const std::byte> piece);
    // After the last piece: the file's fault, if any.
    std::expected<void, DatFileFault> finish();

private:
    DatEntry entry_;
    const DatLimits* limits_;
    std::optional<InflateCheck> inflate_;
    std::optional<DatFileFault> fault_;
};

struct DatArchiveInternals {
    using Storage = DatArchive::Storage;
    static const Storage& of(const DatArchive& archive) { return *archive.storage_; }
    static DatArchive made(std::unique_ptr<const Storage> storage) { return DatArchive{std::move(storage)}; }
};

// A file's contents, read from its chain and inflated when compressed, as DatArchive::contents gives them.
std::expected<std::vector<std::byte>, DatFileFault> read_file(const DatArchiveInternals::Storage& archive,
                                                              const DatEntry& entry);

// The error of a file cut short while it was read: its message says so.
DatError cut_short_error();

}  // namespace fernhollow
