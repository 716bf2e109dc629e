/*
 * Holds parse_selection and Selection::selects to tables of examples. The first case compares the
 * whole Selection that texts parse into, and the second compares the whole SelectionError of a
 * text refused, so a changed wording fails as much as a changed decision. The third builds its
 * selections by hand and asks them about ids, so it does not depend on the parser.
 */
#include "bin/kilndat/selection.hpp"

#include <doctest/doctest.h>

#include <string>
#include <string_view>
#include <vector>

using fernhollow::DatFileType;
using fernhollow::DatKind;
using kilndat::IdRange;
using kilndat::Selection;

TEST_CASE("parse_selection: ids, ranges and type names in any case, and nothing at all is everything")
{
    struct Row {
        std::vector<std::string> texts;
        Selection selection;
    };
    // Ranges and types go into lists of their own: each keeps the order given, but which list's
    // text came first is lost, as the last row shows. Nothing is merged either: "texture" and
    // "RenderSurface" both name Texture, which then stands twice.
    const std::vector<Row> table{
        {{}, {}},
        {{"0x06001234"}, {{{0x06001234, 0x06001234}}, {}}},
        {{"0X6001234"}, {{{0x06001234, 0x06001234}}, {}}},
        {{"0x0"}, {{{0, 0}}, {}}},
        {{"0xFFFFFFFF"}, {{{0xFFFFFFFF, 0xFFFFFFFF}}, {}}},
        {{"0x06000000-0x06FFFFFF"}, {{{0x06000000, 0x06FFFFFF}}, {}}},
        {{"0x5-0x5"}, {{{5, 5}}, {}}},
        {{"texture", "ENVCELL", "RenderSurface"},
         {{}, {DatFileType::Texture, DatFileType::EnvCell, DatFileType::Texture}}},
        {{"Palette", "0x01000001"}, {{{0x01000001, 0x01000001}}, {DatFileType::Palette}}},
    };
    for (const auto& row : table) {
        CAPTURE(row.texts.size());
        const auto parsed = kilndat::parse_selection(row.texts);
        // Stops the case here on a refusal, since the next line reads the value, which an error
        // does not have.
        REQUIRE(parsed);
        CHECK(*parsed == row.selection);
    }
}

TEST_CASE("parse_selection: what is no id, range or type is refused, with the type meant and a tip where one helps")
{
    struct Row {
        std::string text;
        std::string reason;
        std::optional<std::string> suggestion;
        std::optional<std::string> tip;
    };
    // Must match the words of range_from letter for letter, as whole errors are compared.
    constexpr std::string_view no_id = "is no id (0x and up to 8 hexadecimal digits) or range of ids";
    // Eight digits or fewer without 0x are taken as hexadecimal, so 06000101 becomes 0x06000101.
    // Nine are taken as decimal: 100663553 is 100663296 (0x06000000) and 257 (0x101).
    const std::vector<Row> table{
        {"0x", std::string{no_id}, std::nullopt, std::nullopt},
        {"0x123456789", std::string{no_id}, std::nullopt, std::nullopt},
        {"0x12g4", std::string{no_id}, std::nullopt, std::nullopt},
        {"0x1-", std::string{no_id}, std::nullopt, std::nullopt},
        {"0x1-0x2-0x3", std::string{no_id}, std::nullopt, std::nullopt},
        {"0x6-0x5", "ends below where it begins", std::nullopt, std::nullopt},
        {"Textur", "is no type of file", "Texture", std::nullopt},
        {"Textures", "is no type of file", "Texture", std::nullopt},
        {"gfx", "is no type of file", "GfxObj", std::nullopt},
        {"", "is no type of file", std::nullopt, std::nullopt},
        // Ids written without their 0x: in hexadecimal, or in decimal, or below 0.
        {"1234", "is no type of file", std::nullopt, "ids are written in hexadecimal after 0x: 0x1234"},
        {"06000101", "is no type of file", std::nullopt, "ids are written in hexadecimal after 0x: 0x06000101"},
        {"100663553", "is no type of file", std::nullopt,
         "ids are written in hexadecimal after 0x: 100663553 is 0x06000101"},
        {"-5", "is no type of file", std::nullopt, "ids are written in hexadecimal after 0x, and none is below 0"},
        // An archive where a selection goes.
        {"b.dat", "is no type of file: it looks like an archive, and one archive is read here", std::nullopt,
         "a selection is ids (0x06001234), ranges of ids and type names"},
        // What looks like a type and is not: a Cyrillic letter, a character that shows as nothing.
        {"\u0422exture", "is no type of file", "Texture", "the text has U+0422 where Texture has 'T'"},
        {"Tex\u200Bture", "is no type of file", "Texture",
         "the text holds U+200B, which a reader does not see as it is"},
    };
    for (const auto& row : table) {
        CAPTURE(row.text);
        // A good text goes first, so the error has to name the second, and what was parsed before
        // it must not come back as a selection.
        const auto parsed = kilndat::parse_selection(std::vector<std::string>{"Texture", row.text});
        REQUIRE_FALSE(parsed);
        CHECK(parsed.error() == kilndat::SelectionError{row.text, row.reason, row.suggestion, row.tip});
    }
}

TEST_CASE("Selection::selects: an id in any range, or of any type named in its archive's kind")
{
    const Selection selection{{{0x01000001, 0x01000003}}, {DatFileType::Texture, DatFileType::EnvCell}};
    CHECK(selection.selects(DatKind::Portal, 0x01000002));
    // One past the last id of the range, which is itself included.
    CHECK_FALSE(selection.selects(DatKind::Portal, 0x01000004));
    // Outside the range, so its type alone selects it.
    CHECK(selection.selects(DatKind::Portal, 0x06000001));
    CHECK(selection.selects(DatKind::HighRes, 0x07FFFFFF));
    CHECK_FALSE(selection.selects(DatKind::Cell, 0x06000001));  // a cell archive's 0x06000001 is no texture
    CHECK(selection.selects(DatKind::Cell, 0xA9B40100));
    // An empty selection answers before any type is looked up, so even an archive of unknown kind
    // has its files selected.
    CHECK(Selection{}.selects(DatKind::Unknown, 0x12345678));
}
