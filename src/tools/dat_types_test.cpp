/*
 * Checks the id ranges and the names of DAT file types through the public functions alone. Two
 * cases walk tables of expected answers, while the names are checked by going through each type
 * and back again. Expected values are written out by hand, so a mistaken edit to the range table
 * shows up here instead of being repeated.
 */
#include <fernhollow-tools/dat_types.hpp>

#include <doctest/doctest.h>

#include <set>
#include <string>
#include <vector>

using fernhollow::DatFileType;
using fernhollow::DatKind;

// The rows favour the ends of ranges and the ids just outside them, where a wrong bound would
// show.
TEST_CASE("type_of: an id's type depends on its archive's kind, at each end of its range")
{
    struct Row {
        DatKind kind;
        std::uint32_t id;
        DatFileType type;
    };
    // Neighbouring ids catch a bound that is off by one: 0x40000FFF must be Font and 0x40001000
    // FontLocal. Others use one number under two kinds, as 0x21000026 for Portal and Local.
    const std::vector<Row> table{
        {DatKind::Portal, 0x01000000, DatFileType::GfxObj},
        {DatKind::Portal, 0x0100FFFF, DatFileType::GfxObj},
        {DatKind::Portal, 0x01010000, DatFileType::Unknown},  // past GfxObj's 16 bits
        {DatKind::Portal, 0x05FFFFFF, DatFileType::SurfaceTexture},
        {DatKind::Portal, 0x06000000, DatFileType::Texture},
        {DatKind::Portal, 0x07FFFFFF, DatFileType::Texture},
        {DatKind::HighRes, 0x060043BE, DatFileType::Texture},
        {DatKind::Portal, 0x0E000001, DatFileType::Unknown},  // no table has this id
        {DatKind::Portal, 0x0E000002, DatFileType::CharGen},
        {DatKind::Portal, 0x0E00000E, DatFileType::SpellTable},
        {DatKind::Portal, 0x0E000020, DatFileType::NameFilterTable},
        {DatKind::Portal, 0x0E010005, DatFileType::QualityFilter},
        {DatKind::Portal, 0x0E02FFFF, DatFileType::MonitoredProperties},
        {DatKind::Portal, 0x25000000, DatFileType::DidMapper},
        {DatKind::Portal, 0x40000FFF, DatFileType::Font},
        {DatKind::Portal, 0x40001000, DatFileType::FontLocal},
        {DatKind::Portal, 0x78000000, DatFileType::DbProperties},
        {DatKind::Portal, 0x7FFFFFFF, DatFileType::DbProperties},
        {DatKind::Portal, 0x21000026, DatFileType::Unknown},  // a local id in a portal archive
        {DatKind::Local, 0x21000026, DatFileType::UiLayout},
        {DatKind::Local, 0x24FFFFFF, DatFileType::StringTable},
        {DatKind::Local, 0x41000001, DatFileType::StringState},
        {DatKind::Local, 0x06000001, DatFileType::Unknown},
        {DatKind::Cell, 0xA9B4FFFF, DatFileType::Landblock},
        {DatKind::Cell, 0xA9B4FFFE, DatFileType::LandblockInfo},
        {DatKind::Cell, 0xA9B40100, DatFileType::EnvCell},
        {DatKind::Cell, 0x0000FFFD, DatFileType::EnvCell},
        {DatKind::Cell, 0xA9B400FF, DatFileType::Unknown},
        {DatKind::Cell, 0x01000001, DatFileType::Unknown},  // a GfxObj's number is a cell archive's unknown
        {DatKind::Unknown, 0x06000000, DatFileType::Unknown},
    };
    for (const auto& row : table) {
        // The captured values are printed when a check fails; without them a failure would not
        // tell which row it came from.
        CAPTURE(row.id);
        CAPTURE(fernhollow::kind_name(row.kind));
        CHECK(fernhollow::type_of(row.kind, row.id) == row.type);
    }
    // For Cell this also shows that the record's id is compared whole, before the high 16 bits are
    // masked off.
    for (const auto kind : {DatKind::Portal, DatKind::HighRes, DatKind::Cell, DatKind::Local, DatKind::Unknown})
        CHECK(fernhollow::type_of(kind, fernhollow::iteration_record_id) == DatFileType::Iteration);
}

TEST_CASE("type names: one each, found again in any ASCII case, the alternatives too, nothing else")
{
    std::set<std::string> seen;
    for (const auto type : fernhollow::all_types()) {
        const std::string name{fernhollow::type_name(type)};
        CAPTURE(name);
        // insert() reports false for a name already in the set, so two types sharing a name fail
        // here.
        CHECK(seen.insert(name).second);
        // A round trip: it would fail if an earlier row had the same spelling for another type.
        CHECK(fernhollow::type_from_name(name) == type);
        std::string shouted = name;
        // Upper case is made by ASCII arithmetic, not toupper(), so the test does not depend on
        // the locale.
        for (auto& c : shouted) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
        CHECK(fernhollow::type_from_name(shouted) == type);
    }
    CHECK(fernhollow::all_types().front() == DatFileType::Unknown);
    CHECK(fernhollow::all_types().size() == static_cast<std::size_t>(DatFileType::EnvCell) + 1);
    CHECK(fernhollow::type_from_name("texture") == DatFileType::Texture);
    CHECK(fernhollow::type_from_name("RenderSurface") == DatFileType::Texture);
    CHECK(fernhollow::type_from_name("layoutdesc") == DatFileType::UiLayout);
    // Near misses: a longer name, a shortened one, a trailing space, and bytes outside ASCII, none
    // of which may be trimmed, completed or folded into a match.
    for (const auto* other : {"", "Textures", "Textur", "Texture ", "TEXTURE\xC3\xA9", "\xC4\xB0nvCell"})
        CHECK_FALSE(fernhollow::type_from_name(other));
}

// Both answers are covered for Texture, Landblock and StringTable, so a function that ignored the
// kind would fail.
TEST_CASE("kind_holds: each type in the kinds of archive whose ids it takes, the iteration record in all")
{
    struct Row {
        DatKind kind;
        DatFileType type;
        bool holds;
    };
    // The unknown kind appears twice because its answers differ: false for Texture, which needs a
    // range, and true for Iteration, which needs none.
    const std::vector<Row> table{
        {DatKind::Portal, DatFileType::Texture, true},    {DatKind::HighRes, DatFileType::Texture, true},
        {DatKind::Cell, DatFileType::Texture, false},     {DatKind::Portal, DatFileType::Landblock, false},
        {DatKind::Cell, DatFileType::Landblock, true},    {DatKind::Cell, DatFileType::EnvCell, true},
        {DatKind::Local, DatFileType::StringTable, true}, {DatKind::Portal, DatFileType::StringTable, false},
        {DatKind::Cell, DatFileType::Iteration, true},    {DatKind::Unknown, DatFileType::Texture, false},
        {DatKind::Unknown, DatFileType::Iteration, true},
    };
    for (const auto& row : table) {
        CAPTURE(fernhollow::kind_name(row.kind));
        CAPTURE(fernhollow::type_name(row.type));
        CHECK(fernhollow::kind_holds(row.kind, row.type) == row.holds);
    }
}
