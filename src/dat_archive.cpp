/*
 * Opens an archive through a memory mapping and answers lookups, reads and walks from it. The
 * header and the place of the directory's root are checked before a DatArchive exists, so the
 * later calls start from both as given. An id leads through the directory to an entry, the entry
 * through its block chain to the stored bytes, and those are inflated if the entry says they are
 * compressed. The const methods share one const Storage and keep no results between calls.
 */
#include <fernhollow-tools/dat.hpp>

#include "block_chain.hpp"
#include "dat_directory.hpp"
#include "dat_header.hpp"
#include "dat_layout.hpp"
#include "hex.hpp"
#include "inflate.hpp"
#include "mapped_file.hpp"
#include "record_reader.hpp"

#include <string>
#include <utility>

namespace fernhollow {

// On the heap, so that moving a DatArchive leaves its address alone. The chains are made over the
// file's mapped bytes and are good for as long as the mapping is.
struct DatArchive::Storage {
    MappedFile file;
    DatHeader header;
    BlockChains chains;
};

namespace {

// Stored bytes are a u32 length, then the compressed stream. Fewer than four bytes fail as a short
// read, not as a failed inflation.
std::expected<std::vector<std::byte>, DatError> inflated(const DatEntry& entry, std::span<const std::byte> stored)
{
    RecordReader in{stored, "file " + hex_id(entry.id)};
    const auto length = in.u32("length");
    if (!length) return std::unexpected(DatError::BinaryRead{length.error()});
    const auto stream = stored.subspan(in.position());
    // The length is the archive's own claim, so it is held against what a stream of this size
    // could give before that much memory is taken.
    if (*length > most_inflated_from(stream.size())) return std::unexpected(DatError::DecompressionFailed{entry.id});
    std::vector<std::byte> contents(*length);
    if (!inflate_exactly(stream, contents)) return std::unexpected(DatError::DecompressionFailed{entry.id});
    return contents;
}

}  // namespace

std::expected<DatArchive, DatError> DatArchive::open(const std::filesystem::path& path)
{
    auto file = MappedFile::open(path);
    if (!file) return std::unexpected(DatError::PathError{path, file.error()});
    const auto header = read_header(file->bytes());
    if (!header) return std::unexpected(header.error());
    // Chains are followed within the header's file_size, not the mapping's length; first needs
    // that size to fit the mapping, so read_header's success has to mean it does.
    BlockChains chains{file->bytes().first(header->file_size), header->block_size};
    if (const auto why = chains.block_fault(header->directory_root); !why.empty()) {
        return std::unexpected(DatError::Corruption{"the directory's root is at " + hex(header->directory_root) +
                                                    ", which is " + std::string{why}});
    }
    return DatArchive{std::make_unique<const Storage>(std::move(*file), *header, chains)};
}

DatArchive::DatArchive(std::unique_ptr<const Storage> storage) : storage_(std::move(storage)) {}
// Defaulted here, where Storage is complete, as unique_ptr needs to destroy it. A moved-from
// archive has no storage and may only be assigned to or destroyed.
DatArchive::DatArchive(DatArchive&&) noexcept = default;
DatArchive& DatArchive::operator=(DatArchive&&) noexcept = default;
DatArchive::~DatArchive() = default;

const DatHeader& DatArchive::header() const noexcept
{
    return storage_->header;
}

std::expected<DatEntry, DatError> DatArchive::find(std::uint32_t id) const
{
    return find_entry(storage_->chains, storage_->header.directory_root, id);
}

std::expected<std::vector<std::byte>, DatError> DatArchive::read(std::uint32_t id) const
{
    const auto entry = find(id);
    if (!entry) return std::unexpected(entry.error());
    return read(*entry);
}

std::expected<std::vector<std::byte>, DatError> DatArchive::read(const DatEntry& entry) const
{
    const auto& chains = storage_->chains;
    const RecordName file{RecordName::Kind::File, entry.id};
    // The entry may come from a caller and not from find, so its size is checked again before
    // memory is reserved for it.
    if (auto size = chains.check_size(entry.size, file); !size) return std::unexpected(std::move(size.error()));
    std::vector<std::byte> stored;  // filled as the chain is read: no bytes written twice
    stored.reserve(entry.size);
    const auto chain = chains.read(entry.offset, entry.size, file, [&stored](std::span<const std::byte> piece) {
        stored.insert(stored.end(), piece.begin(), piece.end());
    });
    if (!chain) return std::unexpected(chain.error());
    if (!entry.compressed()) return stored;
    return inflated(entry, stored);
}

std::expected<void, DatError> DatArchive::for_each_entry(const std::function<void(const DatEntry&)>& visit) const
{
    return walk_directory(storage_->chains, storage_->header.directory_root, visit);
}

// An i32 N, then (run, start) pairs of i32 while N and the runs read so far add up to more than 0: one
// pair, (-N, 1), when every iteration up to N is applied.
std::expected<DatIteration, DatError> DatArchive::iteration() const
{
    const auto record = read(iteration_record_id);
    if (!record) return std::unexpected(record.error());
    RecordReader in{*record, "the iteration record"};
    const auto number = in.i32("iteration number");
    if (!number) return std::unexpected(DatError::BinaryRead{number.error()});
    // Wider than the i32 values added to it, so that the sum cannot overflow.
    std::int64_t outstanding = *number;
    std::size_t pairs = 0;
    // With N = 100, the pair (-100, 1) leaves 0 and the result says true; (-60, 1) and (-40, 61)
    // also leave 0, but by two pairs, so it says false. An N of 0 or less reads no pair and says
    // false too.
    while (outstanding > 0) {  // each pair takes 8 bytes of the record, so this ends with it
        const auto run = in.i32("run " + std::to_string(pairs + 1));
        if (!run) return std::unexpected(DatError::BinaryRead{run.error()});
        if (auto start = in.i32("start of run " + std::to_string(pairs + 1)); !start) {
            return std::unexpected(DatError::BinaryRead{std::move(start.error())});
        }
        outstanding += *run;
        ++pairs;
    }
    return DatIteration{*number, pairs == 1};
}

}  // namespace fernhollow
