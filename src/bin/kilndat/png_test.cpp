/*
 * Tests the size limit of the PNG writer against a table of sizes, and the writer itself by
 * reading its file back and by two requests it must turn down.
 */
#include "bin/kilndat/png.hpp"

#include "support/png_reader.hpp"

#include <doctest/doctest.h>

#include <cstdint>
#include <vector>

TEST_CASE("png_can_hold: what the writer's int arithmetic can count, and no size whose count would wrap")
{
    struct Row {
        std::uint32_t width, height;
        unsigned channels;
        bool held;
    };
    const std::vector<Row> table{
        {1, 1, 4, true},
        {2048, 2048, 4, true},
        {0, 1, 1, false},
        {1, 0, 1, false},
        {1, 1, 0, false},
        {1, 1, 5, false},
        // A row filtered into one byte more than its pixels: 2^31 - 1 bytes in all is the most.
        {2147483646, 1, 1, true},
        {2147483647, 1, 1, false},
        // (32768 * 4 + 1) * 32768 is 2^32 + 32768, which int arithmetic wraps to 32768.
        {32768, 32768, 4, false},
        {65535, 65535, 1, false},
        {0xFFFFFFFF, 0xFFFFFFFF, 4, false},
    };
    // CHECK goes on after a failure, so the captured size tells which rows failed.
    for (const auto& row : table) {
        CAPTURE(row.width);
        CAPTURE(row.height);
        CAPTURE(row.channels);
        CHECK(kilndat::png_can_hold(row.width, row.height, row.channels) == row.held);
    }
}

TEST_CASE("png_file: the pixels read back as they were given, and a size it cannot hold or a short buffer refused")
{
    // Two pixels of four bytes each: 2 * 1 * 4 is the 8 values given.
    const std::vector<std::uint8_t> values{0, 1, 2, 3, 250, 251, 252, 253};
    const auto png = kilndat::png_file(2, 1, 4, values, kilndat::PngEffort::Default);
    REQUIRE(png);
    const auto read = fernhollow::tests::read_png(std::string(reinterpret_cast<const char*>(png->data()), png->size()));
    REQUIRE(read);
    CHECK(read->width == 2);
    CHECK(read->height == 1);
    CHECK(read->channels == 4);
    CHECK(read->values == values);
    // Three pixels would take 12 values and 8 are given: the size fits, the count does not.
    CHECK_FALSE(kilndat::png_file(3, 1, 4, values, kilndat::PngEffort::Default));
    // Here the size alone is refused, before the values are counted.
    CHECK_FALSE(kilndat::png_file(32768, 32768, 4, values, kilndat::PngEffort::Fastest));
}
