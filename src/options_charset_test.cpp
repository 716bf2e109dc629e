// Compiled with a narrow execution character set that is not UTF-8 (Windows-1252, the code page MSVC
// compiles for by default), where a \u escape in a narrow literal becomes a byte of that code page: the
// public header's texts must still come out as their UTF-8 bytes.
#include <fernhollow-tools/options.hpp>

#include <doctest/doctest.h>

#include <array>

TEST_CASE("profiles: the boot description's em dash is UTF-8 whatever the compiler's execution character set")
{
    // Evaluated here, as this file was compiled: the header's inline table is this file's own.
    constexpr auto description = fernhollow::possible_value(fernhollow::ArchiveProfile::Boot).description.value();
    constexpr auto at = description.find("obj 8 ");  // ASCII: the same bytes in either character set
    REQUIRE(at != std::string_view::npos);
    constexpr std::array<unsigned char, 4> em_dash_then_blank{0xE2, 0x80, 0x94, 0x20};
    for (std::size_t i = 0; i < em_dash_then_blank.size(); ++i) {
        CHECK(static_cast<unsigned char>(description.at(at + 6 + i)) == em_dash_then_blank.at(i));
    }
}
