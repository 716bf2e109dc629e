#include <fernhollow-tools/dat.hpp>

#include "dat/block_chain.hpp"
#include "dat/dat_archive_internals.hpp"
#include "dat/dat_directory.hpp"
#include "dat/dat_header.hpp"
#include "dat/dat_iteration.hpp"
#include "dat/inflate.hpp"
#include "dat/mapped_file.hpp"
#include "tools/dat_layout.hpp"
#include "tools/hex.hpp"
#include "tools/record_reader.hpp"
#include "tools/without_throwing.hpp"

#include <algorithm>
#include <array>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace fernhollow {

namespace {

// The result, or the error of the file cut short while it was read, once it has been. The file's length
// is asked of the system after a walk of the whole directory, and after a lookup or a read that failed
// (a read inside the last page past a new end finds zeros without a signal); a lookup or a read that
// succeeded asks only whether a read raised the signal: a system call each would cost a lookup more than
// its own work. Such a read's zeros are then what any rewrite of an open file gives: wrong bytes, never a read
// outside the file.
template <typename Value>
std::expected<Value, DatError> unless_cut_short(const DatArchiveInternals::Storage& archive,
                                                std::expected<Value, DatError> result, bool ask_length = true)
{
    const bool cut = ask_length || !result ? archive.file.cut_short() : archive.file.seen_cut_short();
    if (cut) return std::unexpected(cut_short_error());
    return result;
}

// An archive over its bytes, its header read and checked.
std::expected<DatArchive, DatError> archive_over(ArchiveBytes bytes, const DatLimits& limits)
{
    const auto header = read_header(bytes.bytes());
    if (!header) return std::unexpected(header.error());
    BlockChains chains{bytes.bytes().first(header->file_size), header->block_size};
    if (const auto why = chains.block_fault(header->directory_root); !why.empty()) {
        return std::unexpected(DatError::Corruption{"the directory's root is at " + hex(header->directory_root) +
                                                    ", which is " + std::string{why}});
    }
    using Storage = DatArchiveInternals::Storage;
    return DatArchiveInternals::made(std::make_unique<const Storage>(std::move(bytes), *header, chains, limits));
}

}  // namespace

DatFileFault not_inflated(std::uint32_t id)
{
    return {id, DatError::DecompressionFailed{id},
            DatDamage{id, DatDamage::Form::Its, "stored bytes do not inflate to the length they claim"}};
}

std::expected<std::uint64_t, DatFileFault> claimed_length(std::uint32_t id, std::span<const std::byte> head,
                                                          std::uint64_t stored_size, const DatLimits& limits)
{
    constexpr auto held = dat_layout::compressed_length_size;
    if (head.size() < held || stored_size < held) {
        return std::unexpected(DatFileFault::damaged(
            {id, DatDamage::Form::It, "ends at byte " + std::to_string(stored_size) + ", inside its length"}));
    }
    const std::uint64_t length = load_u32(head.data());
    if (length > most_inflated_from(stored_size - held) || length > limits.inflated_size_limit) {
        return std::unexpected(not_inflated(id));
    }
    return length;
}

void StoredBytesCheck::take(std::span<const std::byte> piece)
{
    if (fault_ || piece.empty()) return;
    if (!inflate_) {
        // The first piece holds the claim whole: a block carries more than its four bytes.
        const auto claim = claimed_length(
            entry_.id, piece.first(std::min(piece.size(), dat_layout::compressed_length_size)), entry_.size, *limits_);
        if (!claim) {
            fault_ = claim.error();
            return;
        }
        inflate_.emplace(*claim);
        piece = piece.subspan(dat_layout::compressed_length_size);
    }
    inflate_->take(piece);
}

std::expected<void, DatFileFault> StoredBytesCheck::finish()
{
    if (!fault_ && !inflate_) fault_ = claimed_length(entry_.id, {}, entry_.size, *limits_).error();
    if (fault_) return std::unexpected(*fault_);
    if (const auto inflated = inflate_->finish()) {
        if (*inflated == InflateFault::OutOfMemory) return std::unexpected(DatFileFault::out_of_memory(entry_.id));
        return std::unexpected(not_inflated(entry_.id));
    }
    return {};
}

std::expected<std::vector<std::byte>, DatFileFault>
inflate_file(const DatEntry& entry, std::span<const std::byte> stored, const DatLimits& limits)
{
    const auto claim = claimed_length(entry.id, stored, stored.size(), limits);
    if (!claim) return std::unexpected(claim.error());
    auto contents = inflate_exactly(stored.subspan(dat_layout::compressed_length_size), *claim);
    if (contents) return std::move(*contents);
    if (contents.error() == InflateFault::OutOfMemory) return std::unexpected(DatFileFault::out_of_memory(entry.id));
    return std::unexpected(not_inflated(entry.id));
}

std::expected<DatArchive, DatError> DatArchive::open(const std::filesystem::path& path)
{
    return open(path, DatLimits{});
}

std::expected<DatArchive, DatError> DatArchive::open(const std::filesystem::path& path, const DatLimits& limits)
{
    return without_throwing([&]() -> std::expected<DatArchive, DatError> {
        auto file = MappedFile::open(path);
        if (!file) return std::unexpected(DatError::PathError{path, file.error()});
        return archive_over(ArchiveBytes{std::move(*file)}, limits);
    });
}

std::expected<DatArchive, DatError> DatArchive::open(std::span<const std::byte> bytes)
{
    return open(bytes, DatLimits{});
}

std::expected<DatArchive, DatError> DatArchive::open(std::span<const std::byte> bytes, const DatLimits& limits)
{
    return without_throwing([&] { return archive_over(ArchiveBytes{bytes}, limits); });
}

DatArchive::DatArchive(std::unique_ptr<const Storage> storage) : storage_(std::move(storage)) {}
DatArchive::DatArchive(DatArchive&&) noexcept = default;
DatArchive& DatArchive::operator=(DatArchive&&) noexcept = default;
DatArchive::~DatArchive() = default;

const DatHeader& DatArchive::header() const noexcept
{
    return storage_->header;
}

std::expected<std::vector<std::byte>, DatFileFault> read_file(const DatArchiveInternals::Storage& archive,
                                                              const DatEntry& entry)
{
    return without_throwing(entry.id, [&]() -> std::expected<std::vector<std::byte>, DatFileFault> {
        const auto& chains = archive.chains;
        const RecordName file{RecordName::Kind::File, entry.id};
        if (auto size = chains.check_size(entry.size, file); !size) return std::unexpected(size.error().file_fault());
        std::vector<std::byte> stored;  // filled as the chain is read: no bytes written twice
        stored.reserve(entry.size);
        const auto chain = chains.read(entry.offset, entry.size, file, [&stored](std::span<const std::byte> piece) {
            stored.insert(stored.end(), piece.begin(), piece.end());
        });
        if (!chain) return std::unexpected(chain.error().file_fault());
        if (!entry.compressed()) return stored;
        return inflate_file(entry, stored, archive.limits);
    });
}

DatError cut_short_error()
{
    return DatError::Io{cut_short_while_read()};
}

std::expected<DatEntry, DatError> DatArchive::find(std::uint32_t id) const
{
    auto found = without_throwing([&] { return find_entry(storage_->chains, storage_->header.directory_root, id); });
    return unless_cut_short(*storage_, std::move(found), false);
}

std::expected<std::vector<std::byte>, DatError> DatArchive::read(std::uint32_t id) const
{
    const auto entry = find(id);
    if (!entry) return std::unexpected(entry.error());
    return read(*entry);
}

std::expected<std::vector<std::byte>, DatError> DatArchive::read(const DatEntry& entry) const
{
    auto read = contents(entry);
    if (!read) return std::unexpected(std::move(read.error().error));
    return std::move(*read);
}

std::expected<std::vector<std::byte>, DatFileFault> DatArchive::contents(const DatEntry& entry) const
{
    auto read = read_file(*storage_, entry);
    // A fault found once the file was cut short is no fault of the file's, only zeros.
    if (read ? storage_->file.seen_cut_short() : storage_->file.cut_short()) {
        return std::unexpected(DatFileFault{entry.id, cut_short_error(), std::nullopt});
    }
    return read;
}

std::expected<std::uint64_t, DatError> DatArchive::contents_size(const DatEntry& entry) const
{
    if (!entry.compressed()) return entry.size;
    std::array<std::byte, dat_layout::compressed_length_size> length{};
    const auto& chains = storage_->chains;
    const RecordName file{RecordName::Kind::File, entry.id};
    const auto size = std::min<std::size_t>(entry.size, length.size());
    if (auto read = chains.read(entry.offset, std::span{length}.first(size), file); !read) {
        return unless_cut_short<std::uint64_t>(*storage_, std::unexpected(read.error().error()));
    }
    RecordReader in{std::span{length}.first(size), "file " + hex_id(entry.id)};
    const auto claimed = in.u32("length");
    if (!claimed)
        return unless_cut_short<std::uint64_t>(*storage_,
                                               std::unexpected(DatError::Corruption{claimed.error().message}));
    return unless_cut_short<std::uint64_t>(*storage_, *claimed, false);
}

namespace {

// The directory walked from its root; only the walk's own memory is refused here, not what `visitor` throws.
std::expected<void, DatError> walk_from_root(const DatArchiveInternals::Storage& storage, DirectoryVisitor& visitor,
                                             WalkOptions options)
{
    std::optional<DirectoryWalk> walk;
    try {
        walk.emplace(storage.chains, visitor, options);
    } catch (const std::bad_alloc&) {
        return std::unexpected(out_of_memory());
    }
    return walk->run(Subtree::root(storage.header.directory_root));
}

// The caller's functions as a walk's visitor. A fault found once the file was cut short is no fault of
// the archive, only zeros: the walk ends there, and the caller is told why instead.
class CallerVisitor final : public DirectoryVisitor {
public:
    CallerVisitor(const DatArchiveInternals::Storage& archive, const std::function<void(const DatEntry&)>& visit,
                  const std::function<void(const DatDirectoryFault&)>* fault)
        : archive_(archive), visit_(visit), fault_(fault)
    {
    }
    void entry(const DatEntry& entry) override { visit_(entry); }
    void entries(std::span<const DatEntry> entries) override
    {
        for (const auto& one : entries) visit_(one);
    }
    bool fault(const DatDirectoryFault& fault) override
    {
        if (archive_.file.cut_short()) return false;
        (*fault_)(fault);
        return true;
    }

private:
    const DatArchiveInternals::Storage& archive_;
    const std::function<void(const DatEntry&)>& visit_;
    const std::function<void(const DatDirectoryFault&)>* fault_;
};

}  // namespace

std::expected<void, DatError> DatArchive::for_each_entry(const std::function<void(const DatEntry&)>& visit) const
{
    CallerVisitor visitor{*storage_, visit, nullptr};
    return unless_cut_short(*storage_, walk_from_root(*storage_, visitor, {}));
}

std::expected<void, DatError>
DatArchive::for_each_entry(const std::function<void(const DatEntry&)>& visit,
                           const std::function<void(const DatDirectoryFault&)>& fault) const
{
    CallerVisitor visitor{*storage_, visit, &fault};
    return unless_cut_short(*storage_, walk_from_root(*storage_, visitor, {.faults = WalkOptions::Faults::PassOver}));
}

std::expected<DatIteration, DatError> DatArchive::iteration() const
{
    const auto record = read(iteration_record_id);
    if (!record) return std::unexpected(record.error());
    return without_throwing([&] { return decode_iteration(*record); });
}

}  // namespace fernhollow
