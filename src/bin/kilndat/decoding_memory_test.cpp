// What kilndat's decoding spends, every allocation counted: a picture too large for a PNG file is refused
// from its size, before its pixels are decoded.
#include "bin/kilndat/decoding.hpp"

#include "support/content_records.hpp"
#include "support/counted_memory.hpp"

#include <doctest/doctest.h>

#include <cstring>
#include <variant>
#include <vector>

TEST_CASE("extract --decode: a picture too large for a PNG file is refused from its size, nothing decoded")
{
    // DXT1 of 16384 x 32768: its 256 MiB of blocks decode to 2 GiB, which no PNG writer here counts.
    constexpr std::uint32_t width = 16384;
    constexpr std::uint32_t height = 32768;
    constexpr std::size_t data = std::size_t{width / 4} * (height / 4) * 8;
    const auto header = fernhollow::tests::RecordBytes{}
                            .u32(0x06000001)
                            .u32(0)
                            .u32(width)
                            .u32(height)
                            .u32(0x31545844)
                            .u32(static_cast<std::uint32_t>(data));
    std::vector<std::byte> record(24 + data);
    std::memcpy(record.data(), header.str().data(), 24);
    const kilndat::DamagedChains none;
    kilndat::MemoryBudget budget{kilndat::files_in_hand_bytes};
    kilndat::ArchivePalettes palettes{{}, budget};
    kilndat::ModelSources models{{}, palettes, budget};
    kilndat::Decoders decoders{palettes, models};
    std::optional<std::expected<kilndat::DecodedFile, kilndat::DecodeFault>> decoded;
    const auto spent = fernhollow::tests::counted_memory::most_held_by([&] {
        decoded = kilndat::decode_file(fernhollow::DatFileType::Texture, 0x06000001, std::move(record), decoders);
    });
    REQUIRE(decoded);
    REQUIRE_FALSE(*decoded);
    const auto* picture = std::get_if<kilndat::NoPngFile>(&decoded->error());
    REQUIRE(picture != nullptr);
    CHECK(picture->why == kilndat::PngFault::TooLarge);
    CHECK(picture->width == width);
    CHECK(picture->height == height);
    CHECK(spent < (std::size_t{1} << 20U));
}
