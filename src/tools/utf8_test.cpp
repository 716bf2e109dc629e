#include "tools/utf8.hpp"

#include "support/utf16_reference.hpp"
#include "support/utf8_reference.hpp"
#include "tools/escape.hpp"

#include <doctest/doctest.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>

using fernhollow::tests::reference_decode;
using fernhollow::tests::reference_find_invalid;
using fernhollow::tests::reference_utf16_from_utf8;
using fernhollow::tests::reference_utf8_from_utf16;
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

    // ShownInstead escaped, with what the definition says of it.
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

TEST_CASE("UTF-16 to UTF-8 and back: every scalar value, and an unpaired surrogate as its visible three bytes")
{
    std::optional<char32_t> wrong;
    for (char32_t value = 0; value <= 0x10FFFF && !wrong; ++value) {
        if (value >= 0xD800 && value <= 0xDFFF) continue;
        std::u16string units;
        if (value < 0x10000) {
            units += static_cast<char16_t>(value);
        } else {
            units += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10U));
            units += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FFU));
        }
        const auto bytes = fernhollow::tests::reference_encode(value);
        if (fernhollow::utf8_from_utf16(units) != bytes || fernhollow::utf16_from_utf8(bytes) != units) wrong = value;
    }
    CHECK_MESSAGE(!wrong, "U+", static_cast<std::uint32_t>(wrong.value_or(0)));

    const std::vector<std::pair<std::u16string, std::string>> unpaired{
        {u"a\xD800", "a\xED\xA0\x80"},                            // high surrogate at the end
        {u"\xDC00z", "\xED\xB0\x80z"},                            // low surrogate alone
        {u"\xDC00\xD800", "\xED\xB0\x80\xED\xA0\x80"},            // a pair the wrong way round
        {u"\xD800\xD800\xDC00", "\xED\xA0\x80\xF0\x90\x80\x80"},  // the second high one pairs
    };
    for (const auto& [units, bytes] : unpaired) {
        const auto text = fernhollow::utf8_from_utf16(units);
        CHECK(fernhollow::escape_text(text) == fernhollow::escape_text(bytes));
        CHECK(fernhollow::find_invalid_utf8(text).has_value());
        CHECK(fernhollow::utf16_from_utf8(text) == units);
    }
    // Bytes that no UTF-16 text could have given.
    CHECK(fernhollow::utf16_from_utf8("a\xFF\xC0\xAF\xED\x9F") == u"a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
}

namespace {

std::string units_shown(std::u16string_view units)
{
    std::ostringstream out;
    out << std::uppercase << std::hex;
    for (const char16_t unit : units) out << (out.tellp() == 0 ? "" : " ") << static_cast<std::uint32_t>(unit);
    return "[" + out.str() + "]";
}

// The first text on which a conversion and the definition disagree, shown for the report.
class FirstMismatch {
public:
    void units(std::u16string_view text)
    {
        if (found_) return;
        const auto bytes = fernhollow::utf8_from_utf16(text);
        if (bytes != reference_utf8_from_utf16(text)) {
            found_ = "utf8_from_utf16 " + units_shown(text) + " gave " + fernhollow::escape_text(bytes);
        } else if (fernhollow::utf16_from_utf8(bytes) != text) {
            found_ = "utf16_from_utf8 did not bring back " + units_shown(text);
        }
    }
    void bytes(std::string_view text)
    {
        if (found_) return;
        const auto units = fernhollow::utf16_from_utf8(text);
        if (units != reference_utf16_from_utf8(text)) {
            found_ = "utf16_from_utf8 " + fernhollow::escape_text(text) + " gave " + units_shown(units);
        }
    }
    std::string report() const { return found_.value_or("none"); }
    bool any() const { return found_.has_value(); }

private:
    std::optional<std::string> found_;
};

}  // namespace

TEST_CASE("utf8_from_utf16 and utf16_from_utf8 agree with the definition of UTF-16, and undo each other")
{
    FirstMismatch mismatch;
    // Every code unit alone.
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) mismatch.units(std::u16string(1, static_cast<char16_t>(unit)));

    // Every pair and triple of units drawn from the edges of the ranges: one byte, two, three, high
    // surrogates, low surrogates, the rest of the plane.
    constexpr std::array<char16_t, 20> edges{0x0000, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF, 0xD800,
                                             0xD801, 0xDBFE, 0xDBFF, 0xDC00, 0xDC01, 0xDFFE, 0xDFFF,
                                             0xE000, 0xFFFD, 0xFFFE, 0xFFFF, 0x0041, 0x4E00};
    for (const auto a : edges) {
        for (const auto b : edges) {
            mismatch.units(std::u16string{a, b});
            for (const auto c : edges) mismatch.units(std::u16string{a, b, c});
        }
    }

    // Bytes that no conversion from UTF-16 gives: every lead and second byte, the third at the edges of
    // the continuation range and beyond; and cut short, just before a byte that would complete them.
    constexpr std::array<unsigned char, 8> third{0x00, 0x7F, 0x80, 0x81, 0xBE, 0xBF, 0xC0, 0xFF};
    std::array<char, 3> text{};
    for (unsigned lead = 0; lead < 0x100; ++lead) {
        text[0] = static_cast<char>(lead);
        for (unsigned second = 0; second < 0x100; ++second) {
            text[1] = static_cast<char>(second);
            text[2] = static_cast<char>(0x80);
            mismatch.bytes({text.data(), 2});
            for (const auto byte : third) {
                text[2] = static_cast<char>(byte);
                mismatch.bytes({text.data(), 3});
            }
        }
    }
    CHECK_MESSAGE(!mismatch.any(), "first mismatch: ", mismatch.report());
}
