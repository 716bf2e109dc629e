// What a compressed file's claimed length makes the reader spend, every allocation counted; and memory refused
// to verification.
#include <fernhollow-tools/dat.hpp>
#include <fernhollow-tools/dat_verify.hpp>

#include "support/archive_in_memory.hpp"
#include "support/counted_memory.hpp"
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

using fernhollow::DatError;
using fernhollow::tests::EntryField;
using fernhollow::tests::le32;
using fernhollow::tests::counted_memory::most_held_by;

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
    std::expected<fernhollow::DatVerification, DatError> verification;
    {
        // The two levels the calling thread walks; then each thread's first batch.
        const fernhollow::tests::counted_memory::Refusing refusing{2, std::size_t{64} << 10U};
        verification = fernhollow::verify(*archive, {.threads = 2});
    }
    REQUIRE_FALSE(verification);
    const auto* failed = std::get_if<fernhollow::DatError::Io>(&verification.error().value);
    REQUIRE(failed != nullptr);
    CHECK(failed->error == std::make_error_code(std::errc::not_enough_memory));
    CHECK(fernhollow::verify(*archive, {.threads = 2}));
}
