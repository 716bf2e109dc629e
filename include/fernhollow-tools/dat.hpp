// The DAT reader: the client's archives of the last retail layout, read without trusting any offset, size
// or count they hold. C++23.
#pragma once

#include <fernhollow-tools/dat_faults.hpp>
#include <fernhollow-tools/dat_types.hpp>
#include <fernhollow-tools/errors.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace fernhollow {

// The archive's header (at offset 0x140), field for field.
struct DatHeader {
    std::uint32_t block_size, file_size, data_set, subset;
    std::uint32_t free_head, free_tail, free_count;
    std::uint32_t directory_root;
    std::uint32_t master_map_id, engine_pack_version, game_pack_version;
    std::array<std::uint8_t, 16> build_id;
    std::uint32_t minor_version;

    friend bool operator==(const DatHeader&, const DatHeader&) = default;
};

// Which archive the header describes, by its data set and subset; Unknown for any other pair. DatKind and
// kind_name are in dat_types.hpp, with what each kind holds.
DatKind kind_of(const DatHeader& header);

// One directory entry, as stored.
struct DatEntry {
    std::uint32_t flags, id, offset, size, date, iteration;

    // The stored bytes are a 4-byte length and a zlib stream; read() inflates them.
    constexpr bool compressed() const noexcept { return (flags & 1U) != 0; }

    friend bool operator==(const DatEntry&, const DatEntry&) = default;
};

// A part of the directory that a walk could not read, and passed over: a node, with every node below it,
// or one entry, whose file cannot lie where the entry says.
struct DatDirectoryFault {
    DatError error;                        // what is wrong: what a walk that stops at the fault returns
    std::uint32_t offset;                  // where: the node's first block, or the entry's file's
    std::optional<std::uint32_t> file_id;  // the file, for a fault of one entry or of an id held twice

    friend bool operator==(const DatDirectoryFault&, const DatDirectoryFault&) = default;
};

// Iterations `first` to `last`, both included, all applied: one (run, start) pair of the iteration record.
struct DatIterationRun {
    std::int32_t first, last;

    friend bool operator==(const DatIterationRun&, const DatIterationRun&) = default;
};

// The record iteration_record_id.
struct DatIteration {
    std::int32_t number;  // the archive's iteration: how many iterations are applied, 0 or more
    bool complete;        // the runs cover every iteration from 1 to `number`; false for an archive patched in part
    std::vector<DatIterationRun> runs;  // as the record lists them: no two overlap, their lengths add up to `number`

    friend bool operator==(const DatIteration&, const DatIteration&) = default;
};

// The iterations from 1 to the highest applied: those applied, ascending, runs that touch joined into one;
// and those missing, the gaps between them.
struct DatIterationCoverage {
    std::vector<DatIterationRun> applied, missing;

    friend bool operator==(const DatIterationCoverage&, const DatIterationCoverage&) = default;
};
DatIterationCoverage coverage_of(const DatIteration& iteration);

// The last iteration the retail client's archives of this kind reached, which servers compare a client's
// archives against (portal 2072, cell 982, highres 497, local 994); nullopt for Unknown.
std::optional<std::int32_t> last_retail_iteration(DatKind kind);

// What an archive may make the reader spend.
inline constexpr std::uint64_t default_inflated_size_limit = std::uint64_t{256} << 20U;  // 256 MiB
struct DatLimits {
    // The most a compressed file may inflate to; a file claiming more is DecompressionFailed. The default
    // is far beyond any file of the client's archives (their largest are a few megabytes).
    std::uint64_t inflated_size_limit = default_inflated_size_limit;
};

// An open archive: the file is mapped read-only while the object lives. Movable, not copyable. Every const
// member may be called from several threads at once. Nothing is thrown but what a caller's `visit` throws:
// memory the system cannot give is an Io error (not_enough_memory). Each offset, size and count is taken
// from the file once and checked before it is used, so a file rewritten by another program while it is
// open gives wrong bytes or an error, never a read outside the file. A file cut short while it is open
// (Windows refuses to cut short a file that is mapped) is an Io error whose message says so, from every
// member that reads it then and from every later one; on POSIX systems the reader watches for the signal
// (SIGBUS) that such a read raises, and hands any other to the handler that was there before.
class DatArchive {
public:
    // Reads and checks the header: InvalidMagic for a file that is not an archive (too short to hold an
    // archive's signature among them), UnsupportedVersion for the older layout (carrying its header's
    // iteration number), BinaryRead for a file shorter than its header says, PathError when the file
    // cannot be opened, Corruption for a header that contradicts itself.
    static std::expected<DatArchive, DatError> open(const std::filesystem::path& path);
    // The same, with limits other than the defaults.
    static std::expected<DatArchive, DatError> open(const std::filesystem::path& path, const DatLimits& limits);
    // An archive held in memory (received over a network, or inside another file): the caller keeps the
    // bytes alive and unchanged while the archive is open. The same checks, errors and thread rules as a
    // file's, but for PathError, and for being cut short, which memory held is not.
    static std::expected<DatArchive, DatError> open(std::span<const std::byte> bytes);
    static std::expected<DatArchive, DatError> open(std::span<const std::byte> bytes, const DatLimits& limits);

    DatArchive(DatArchive&&) noexcept;
    DatArchive& operator=(DatArchive&&) noexcept;
    DatArchive(const DatArchive&) = delete;
    DatArchive& operator=(const DatArchive&) = delete;
    ~DatArchive();

    const DatHeader& header() const noexcept;

    // The entry with this id; NotFound when the directory holds none.
    std::expected<DatEntry, DatError> find(std::uint32_t id) const;
    // The file's contents, inflated when compressed: DecompressionFailed when the stream is damaged, does
    // not yield exactly the length it claims, or claims more than the limit.
    std::expected<std::vector<std::byte>, DatError> read(std::uint32_t id) const;
    // The contents of an entry that for_each_entry or find gave, without looking it up again.
    std::expected<std::vector<std::byte>, DatError> read(const DatEntry& entry) const;
    // The same, its fault a value: which file, the error read() gives, and where the file itself is damaged,
    // what is wrong with it, said of it (ends_reading(): the archive cut short while it was read).
    std::expected<std::vector<std::byte>, DatFileFault> contents(const DatEntry& entry) const;
    // The length a file's contents have: its stored size, or for a compressed file the length its stored
    // bytes claim, read without inflating them (read() checks the claim).
    std::expected<std::uint64_t, DatError> contents_size(const DatEntry& entry) const;
    // Every entry in ascending id order; stops at the first fault and returns it. The walk's memory does
    // not grow with the number of entries.
    std::expected<void, DatError> for_each_entry(const std::function<void(const DatEntry&)>& visit) const;
    // The same walk past damage: each fault of the directory is handed to `fault` and passed over (a node
    // with all below it, or one entry), and the walk goes on with the rest. The error is only what ends
    // any walk: memory, or the archive cut short while it was read.
    std::expected<void, DatError> for_each_entry(const std::function<void(const DatEntry&)>& visit,
                                                 const std::function<void(const DatDirectoryFault&)>& fault) const;
    // The record iteration_record_id, read and decoded: Corruption naming the record when it is not
    // whole (a count below 0, a run that is not negative or starts below 1, runs that overlap or whose
    // lengths do not add up to the count, or a record that ends before they do).
    std::expected<DatIteration, DatError> iteration() const;

private:
    struct Storage;
    friend struct DatArchiveInternals;  // the library's own: opening, verification, comparison
    explicit DatArchive(std::unique_ptr<const Storage> storage);

    std::unique_ptr<const Storage> storage_;
};

}  // namespace fernhollow
