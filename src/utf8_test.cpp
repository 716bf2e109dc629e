#include "utf8.hpp"

#include "escape.hpp"
#include "utf8_reference.hpp"

#include <doctest/doctest.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>

using fernhollow::tests::reference_decode;
using fernhollow::tests::reference_find_invalid;
using fernhollow::tests::same_reading;

namespace {

// The first text on which the decoder and the definition disagree; checked once per family of
// texts, since millions of single checks would swamp the report.
class Disagreement {
public:
    void compare(std::string_view text)
    {
        if (found_) return;
        const bool same_char = same_reading(fernhollow::decode_utf8(text), reference_decode(text));
        if (!same_char || fernhollow::find_invalid_utf8(text) != reference_find_invalid(text)) found_ = text;
    }

    // Shown escaped, with what the definition says of it.
    std::string report() const
    {
        if (!found_) return "none";
        const auto expected = reference_decode(*found_);
        if (!expected) return fernhollow::escape_text(*found_) + " has no valid character at its front";
        std::ostringstream out;
        out << fernhollow::escape_text(*found_) << " begins with U+" << std::uppercase << std::hex
            << static_cast<std::uint32_t>(expected->value) << " of " << expected->length << " bytes";
        return out.str();
    }
    bool any() const { return found_.has_value(); }

private:
    std::optional<std::string> found_;
};

}  // namespace

TEST_CASE("decode_utf8 and find_invalid_utf8 agree with the definition of UTF-8")
{
    Disagreement disagreement;
    std::array<char, 4> text{};
    const auto compare = [&](std::size_t length) { disagreement.compare({text.data(), length}); };
    // Every lead and second byte; later bytes at the edges of the continuation range and beyond.
    constexpr std::array<unsigned char, 6> edges{0x00, 0x7F, 0x80, 0xBF, 0xC0, 0xFF};
    for (unsigned a = 0; a < 0x100; ++a) {
        text[0] = static_cast<char>(a);
        compare(1);
        for (unsigned b = 0; b < 0x100; ++b) {
            text[1] = static_cast<char>(b);
            compare(2);
            for (const auto c : edges) {
                text[2] = static_cast<char>(c);
                compare(3);
                for (const auto d : edges) {
                    text[3] = static_cast<char>(d);
                    compare(4);
                }
            }
        }
    }
    CHECK_MESSAGE(!disagreement.any(), "first disagreement: ", disagreement.report());
}
