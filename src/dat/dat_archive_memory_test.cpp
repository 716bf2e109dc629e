// What a compressed file's claimed length makes the reader spend: every allocation of this executable is
// counted, so that a bound on memory is a bound the test checks, not the machine's luck. Large allocations
// can also be refused, as a machine out of memory would.
#include <fernhollow-tools/dat.hpp>
#include <fernhollow-tools/dat_verify.hpp>

#include "support/archive_in_memory.hpp"
#include "support/dat_writer.hpp"

#include <doctest/doctest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace {

std::atomic<std::size_t> held{0};
std::atomic<std::size_t> most_held{0};

// While `refusing`, allocations of at least `large` bytes fail once `large_allowed` more have been made.
constexpr std::size_t large = std::size_t{64} << 10U;
std::atomic<bool> refusing{false};
std::atomic<int> large_allowed{0};

// Each block carries its size before the bytes handed out, for the delete that does not say it.
constexpr std::size_t prefix = alignof(std::max_align_t);

void* counted_new(std::size_t size) noexcept
{
    if (size >= large && refusing && large_allowed.fetch_sub(1) <= 0) return nullptr;
    void* const block = std::malloc(size + prefix);  // NOLINT: the allocator itself
    if (block == nullptr) return nullptr;
    *static_cast<std::size_t*>(block) = size;
    const auto now = held += size;
    for (auto most = most_held.load(); now > most && !most_held.compare_exchange_weak(most, now);) {
    }
    return static_cast<std::byte*>(block) + prefix;
}

void counted_delete(void* bytes) noexcept
{
    if (bytes == nullptr) return;
    void* const block = static_cast<std::byte*>(bytes) - prefix;
    held -= *static_cast<std::size_t*>(block);
    std::free(block);  // NOLINT: the allocator itself
}

// The most held at once while `work` ran, beyond what was held before it.
template <typename Work>
std::size_t most_held_by(const Work& work)
{
    const auto before = held.load();
    most_held = before;
    work();
    return most_held.load() - before;
}

}  // namespace

// NOLINTBEGIN(misc-new-delete-overloads): the replaceable forms that the standard library calls.
void* operator new(std::size_t size)
{
    if (void* bytes = counted_new(size)) return bytes;
    throw std::bad_alloc{};
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    return counted_new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept
{
    return counted_new(size);
}
void operator delete(void* bytes) noexcept
{
    counted_delete(bytes);
}
void operator delete[](void* bytes) noexcept
{
    counted_delete(bytes);
}
void operator delete(void* bytes, std::size_t /*size*/) noexcept
{
    counted_delete(bytes);
}
void operator delete[](void* bytes, std::size_t /*size*/) noexcept
{
    counted_delete(bytes);
}
// NOLINTEND(misc-new-delete-overloads)

namespace {

using fernhollow::DatError;
using fernhollow::tests::EntryField;
using fernhollow::tests::le32;

constexpr std::uint32_t file_id = 0x06000001;
constexpr std::size_t mib = std::size_t{1} << 20U;

// An archive whose one file is compressed: `stored` is its stored bytes, a claimed length and a stream.
std::string archive_holding(const std::string& stored)
{
    fernhollow::tests::DatArchiveSpec spec{.files = {{file_id, stored}}, .iteration = std::nullopt};
    auto written = fernhollow::tests::write_dat(spec);
    written.put_entry(file_id, EntryField::Flags, written.file(file_id).flags | 1U);
    return written.bytes;
}

// A true zlib stream of `contents`, as the writer makes it, without its length.
std::string stream_of(const std::string& contents)
{
    fernhollow::tests::DatArchiveSpec spec{.files = {{file_id, contents, true}}, .iteration = std::nullopt};
    const auto written = fernhollow::tests::write_dat(spec);
    const auto& file = written.file(file_id);
    std::string stored;
    const std::size_t payload = written.block_size() - 4;
    for (const auto block : file.blocks) stored += written.bytes.substr(block + 4, payload);
    return stored.substr(4, file.size - 4);
}

}  // namespace

TEST_CASE("DatArchive: a compressed file's memory follows what its stream yields, never what it claims")
{
    const std::string contents = fernhollow::tests::pattern_bytes(3 * mib, 7);
    const auto stream = stream_of(contents);
    const auto length = static_cast<std::uint32_t>(contents.size());
    const std::string junk(4200000, '\x5A');  // 4.2 MB that is not zlib: room, by deflate's ratio, for 4 GiB
    constexpr auto no_limit = std::numeric_limits<std::uint64_t>::max();
    struct Row {
        std::string_view name;
        std::string stored;
        std::uint64_t limit;
        bool reads;
        // Beyond the stored bytes, which the read holds as a copy: 64 KiB and zlib's state before anything
        // is yielded, then room doubled as it is, the old room held while the new is filled.
        std::size_t most_memory;
    };
    const std::vector<Row> table{
        {"a junk stream claiming 4 GiB", le32(0xFFFFFFFF) + junk, no_limit, false, mib},
        {"a junk stream claiming 4 GiB, under the default limit", le32(0xFFFFFFFF) + junk,
         fernhollow::default_inflated_size_limit, false, mib},
        {"a true stream claiming more than it yields", le32(length * 8) + stream, no_limit, false,
         2 * contents.size() + mib},
        {"a true stream claiming less than it yields", le32(length - 1) + stream, no_limit, false,
         2 * contents.size() + mib},
        {"a true stream claiming more than the caller's limit", le32(length) + stream, length - 1, false, mib},
        {"a true stream at the caller's limit", le32(length) + stream, length, true, 2 * contents.size() + mib},
    };
    for (const auto& row : table) {
        CAPTURE(row.name);
        const auto bytes = archive_holding(row.stored);
        const auto archive = fernhollow::tests::open_in_memory(bytes, {.inflated_size_limit = row.limit});
        REQUIRE(archive);
        std::expected<std::vector<std::byte>, DatError> read = std::unexpected(DatError::Other{"not read"});
        const auto spent = most_held_by([&] { read = archive->read(file_id); });
        CHECK(spent <= row.stored.size() + row.most_memory);
        if (row.reads) {
            CHECK(spent >= contents.size());  // the count sees what the read holds
            REQUIRE(read);
            CHECK(std::string_view{reinterpret_cast<const char*>(read->data()), read->size()} == contents);
        } else {
            REQUIRE_FALSE(read);
            CHECK(read.error() == DatError{DatError::DecompressionFailed{file_id}});
        }
    }
}

TEST_CASE("verify: memory refused to one of its threads is an error for the caller, and the program goes on")
{
    fernhollow::tests::DatArchiveSpec deep{.block_size = 256, .iteration = std::nullopt, .lopsided = true};
    for (std::uint32_t id = 1; id <= 21; ++id) deep.files.push_back({id, "x"});  // subtrees below the top
    const auto bytes = write_dat(deep).bytes;
    const auto archive = fernhollow::tests::open_in_memory(bytes);
    REQUIRE(archive);
    large_allowed = 2;  // the two levels the calling thread walks; then each thread's first batch
    refusing = true;
    const auto verification = fernhollow::verify(*archive, {.threads = 2});
    refusing = false;
    REQUIRE_FALSE(verification);
    const auto* failed = std::get_if<fernhollow::DatError::Io>(&verification.error().value);
    REQUIRE(failed != nullptr);
    CHECK(failed->error == std::make_error_code(std::errc::not_enough_memory));
    CHECK(fernhollow::verify(*archive, {.threads = 2}));
}
