/*
 * Answers what type of file an id stands for in a given kind of archive, and turns types and kinds
 * into names and type names back into types. Two constant tables carry it all: one of id ranges,
 * searched from the top by type_of() and kind_holds(), and one of names, indexed by type_name()
 * and searched by type_from_name(). The order of rows matters in both, and for the names the build
 * checks it. Nothing here changes at run time, so the functions share no mutable state.
 */
#include <fernhollow-tools/dat_types.hpp>

#include "tools/ascii.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace fernhollow {
namespace {

using enum DatFileType;

// Which archives a range of ids belongs to: portal and high-resolution archives share theirs; a cell
// archive's ranges are of the id's low 16 bits, the landblock's place being in its high 16.
enum class Archives : std::uint8_t { Portal, Local, Cell };

// One row of the range table. A row counts only for its own group of archives, so the same number
// can mean different things elsewhere: 0x21000026 is a UiLayout in a local archive and Unknown in
// a portal one.
struct IdRange {
    Archives archives;
    // Both ends belong to the range, so a single id has them equal, as CharGen's 0x0E000002 does.
    // In a Cell row they are compared with the low 16 bits alone.
    std::uint32_t first, last;
    DatFileType type;
};

// The one table of ranges; the narrower of two ranges that nest comes first.
constexpr std::array ranges{
    IdRange{Archives::Portal, 0x01000000, 0x0100FFFF, GfxObj},
    IdRange{Archives::Portal, 0x02000000, 0x0200FFFF, Setup},
    IdRange{Archives::Portal, 0x03000000, 0x0300FFFF, Animation},
    IdRange{Archives::Portal, 0x04000000, 0x0400FFFF, Palette},
    IdRange{Archives::Portal, 0x05000000, 0x05FFFFFF, SurfaceTexture},
    IdRange{Archives::Portal, 0x06000000, 0x07FFFFFF, Texture},
    IdRange{Archives::Portal, 0x08000000, 0x0800FFFF, Surface},
    IdRange{Archives::Portal, 0x09000000, 0x0900FFFF, MotionTable},
    IdRange{Archives::Portal, 0x0A000000, 0x0A00FFFF, Wave},
    IdRange{Archives::Portal, 0x0D000000, 0x0D00FFFF, Environment},
    IdRange{Archives::Portal, 0x0E000002, 0x0E000002, CharGen},
    IdRange{Archives::Portal, 0x0E000003, 0x0E000003, SecondaryAttributeTable},
    IdRange{Archives::Portal, 0x0E000004, 0x0E000004, SkillTable},
    IdRange{Archives::Portal, 0x0E000007, 0x0E000007, ChatPoseTable},
    IdRange{Archives::Portal, 0x0E00000D, 0x0E00000D, ObjectHierarchy},
    IdRange{Archives::Portal, 0x0E00000E, 0x0E00000E, SpellTable},
    IdRange{Archives::Portal, 0x0E00000F, 0x0E00000F, SpellComponentTable},
    IdRange{Archives::Portal, 0x0E000018, 0x0E000018, XpTable},
    IdRange{Archives::Portal, 0x0E00001A, 0x0E00001A, BadData},
    IdRange{Archives::Portal, 0x0E00001D, 0x0E00001D, ContractTable},
    IdRange{Archives::Portal, 0x0E00001E, 0x0E00001E, TabooTable},
    IdRange{Archives::Portal, 0x0E00001F, 0x0E00001F, FileToId},
    IdRange{Archives::Portal, 0x0E000020, 0x0E000020, NameFilterTable},
    IdRange{Archives::Portal, 0x0E010000, 0x0E01FFFF, QualityFilter},
    IdRange{Archives::Portal, 0x0E020000, 0x0E02FFFF, MonitoredProperties},
    IdRange{Archives::Portal, 0x0F000000, 0x0F00FFFF, PaletteSet},
    IdRange{Archives::Portal, 0x10000000, 0x1000FFFF, Clothing},
    IdRange{Archives::Portal, 0x11000000, 0x1100FFFF, DegradeInfo},
    IdRange{Archives::Portal, 0x12000000, 0x1200FFFF, Scene},
    IdRange{Archives::Portal, 0x13000000, 0x1300FFFF, Region},
    IdRange{Archives::Portal, 0x14000000, 0x1400FFFF, KeyMap},
    IdRange{Archives::Portal, 0x15000000, 0x15FFFFFF, RenderTexture},
    IdRange{Archives::Portal, 0x16000000, 0x16FFFFFF, RenderMaterial},
    IdRange{Archives::Portal, 0x17000000, 0x17FFFFFF, MaterialModifier},
    IdRange{Archives::Portal, 0x18000000, 0x18FFFFFF, MaterialInstance},
    IdRange{Archives::Portal, 0x19000000, 0x19FFFFFF, RenderMesh},
    IdRange{Archives::Portal, 0x20000000, 0x2000FFFF, SoundTable},
    IdRange{Archives::Portal, 0x22000000, 0x22FFFFFF, EnumMapper},
    IdRange{Archives::Portal, 0x25000000, 0x25FFFFFF, DidMapper},
    IdRange{Archives::Portal, 0x26000000, 0x2600FFFF, ActionMap},
    IdRange{Archives::Portal, 0x27000000, 0x27FFFFFF, DualDidMapper},
    IdRange{Archives::Portal, 0x30000000, 0x3000FFFF, CombatTable},
    IdRange{Archives::Portal, 0x31000000, 0x3100FFFF, String},
    IdRange{Archives::Portal, 0x32000000, 0x3200FFFF, ParticleEmitter},
    IdRange{Archives::Portal, 0x33000000, 0x3300FFFF, PhysicsScript},
    IdRange{Archives::Portal, 0x34000000, 0x3400FFFF, PhysicsScriptTable},
    IdRange{Archives::Portal, 0x38000000, 0x3800FFFF, ItemMutation},
    IdRange{Archives::Portal, 0x39000000, 0x39FFFFFF, MasterProperty},
    IdRange{Archives::Portal, 0x40000000, 0x40000FFF, Font},
    IdRange{Archives::Portal, 0x40001000, 0x400FFFFF, FontLocal},
    IdRange{Archives::Portal, 0x78000000, 0x7FFFFFFF, DbProperties},
    IdRange{Archives::Local, 0x21000000, 0x21FFFFFF, UiLayout},
    IdRange{Archives::Local, 0x23000000, 0x24FFFFFF, StringTable},
    IdRange{Archives::Local, 0x41000000, 0x41FFFFFF, StringState},
    IdRange{Archives::Cell, 0xFFFF, 0xFFFF, Landblock},
    IdRange{Archives::Cell, 0xFFFE, 0xFFFE, LandblockInfo},
    IdRange{Archives::Cell, 0x0100, 0xFFFD, EnvCell},
};

// One spelling of a type. A type may have several rows, but only the one at its enumerator's place
// is used for writing.
struct TypeName {
    DatFileType type;
    std::string_view name;
};

// Each type's name, in the enumeration's order; then the alternative names other tools give some.
constexpr std::array names{
    TypeName{Unknown, "Unknown"},
    TypeName{Iteration, "Iteration"},
    TypeName{GfxObj, "GfxObj"},
    TypeName{Setup, "Setup"},
    TypeName{Animation, "Animation"},
    TypeName{Palette, "Palette"},
    TypeName{SurfaceTexture, "SurfaceTexture"},
    TypeName{Texture, "Texture"},
    TypeName{Surface, "Surface"},
    TypeName{MotionTable, "MotionTable"},
    TypeName{Wave, "Wave"},
    TypeName{Environment, "Environment"},
    TypeName{CharGen, "CharGen"},
    TypeName{SecondaryAttributeTable, "SecondaryAttributeTable"},
    TypeName{SkillTable, "SkillTable"},
    TypeName{ChatPoseTable, "ChatPoseTable"},
    TypeName{ObjectHierarchy, "ObjectHierarchy"},
    TypeName{SpellTable, "SpellTable"},
    TypeName{SpellComponentTable, "SpellComponentTable"},
    TypeName{XpTable, "XpTable"},
    TypeName{BadData, "BadData"},
    TypeName{ContractTable, "ContractTable"},
    TypeName{TabooTable, "TabooTable"},
    TypeName{FileToId, "FileToId"},
    TypeName{NameFilterTable, "NameFilterTable"},
    TypeName{QualityFilter, "QualityFilter"},
    TypeName{MonitoredProperties, "MonitoredProperties"},
    TypeName{PaletteSet, "PaletteSet"},
    TypeName{Clothing, "Clothing"},
    TypeName{DegradeInfo, "DegradeInfo"},
    TypeName{Scene, "Scene"},
    TypeName{Region, "Region"},
    TypeName{KeyMap, "KeyMap"},
    TypeName{RenderTexture, "RenderTexture"},
    TypeName{RenderMaterial, "RenderMaterial"},
    TypeName{MaterialModifier, "MaterialModifier"},
    TypeName{MaterialInstance, "MaterialInstance"},
    TypeName{RenderMesh, "RenderMesh"},
    TypeName{SoundTable, "SoundTable"},
    TypeName{EnumMapper, "EnumMapper"},
    TypeName{DidMapper, "DidMapper"},
    TypeName{ActionMap, "ActionMap"},
    TypeName{DualDidMapper, "DualDidMapper"},
    TypeName{CombatTable, "CombatTable"},
    TypeName{String, "String"},
    TypeName{ParticleEmitter, "ParticleEmitter"},
    TypeName{PhysicsScript, "PhysicsScript"},
    TypeName{PhysicsScriptTable, "PhysicsScriptTable"},
    TypeName{ItemMutation, "ItemMutation"},
    TypeName{MasterProperty, "MasterProperty"},
    TypeName{Font, "Font"},
    TypeName{FontLocal, "FontLocal"},
    TypeName{DbProperties, "DbProperties"},
    TypeName{UiLayout, "UiLayout"},
    TypeName{StringTable, "StringTable"},
    TypeName{StringState, "StringState"},
    TypeName{Landblock, "Landblock"},
    TypeName{LandblockInfo, "LandblockInfo"},
    TypeName{EnvCell, "EnvCell"},
    // Alternatives, read but never written.
    TypeName{Texture, "RenderSurface"},
    TypeName{KeyMap, "MasterInputMap"},
    TypeName{DidMapper, "EnumIDMap"},
    TypeName{UiLayout, "LayoutDesc"},
    TypeName{StringState, "LanguageInfo"},
};
// Counts on EnvCell being the last enumerator. A type added after it must take its place here, or
// the order check and all_types() would pass it by.
constexpr std::size_t type_count = static_cast<std::size_t>(EnvCell) + 1;

// Every enumerator has its name at its own place, so type_name() indexes the table.
constexpr bool names_in_order()
{
    // The loop stops at type_count because the alternative names after it repeat earlier types and
    // would fail the comparison.
    for (std::size_t i = 0; i < type_count; ++i) {
        if (static_cast<std::size_t>(names.at(i).type) != i) return false;
    }
    return true;
}
// A forgotten or misplaced row stops the build instead of shifting names at run time: without
// Setup's row, place 3 would hold Animation, whose number is 4.
static_assert(names_in_order(), "each type's name at its enumerator's place");

// Built from the checked part of the name table, so the list cannot drift from it and holds each
// type once, without the alternatives.
constexpr std::array<DatFileType, type_count> every_type = [] {
    std::array<DatFileType, type_count> types{};
    for (std::size_t i = 0; i < type_count; ++i) types.at(i) = names.at(i).type;
    return types;
}();

// Portal and HighRes fall together here, so a row written for Portal serves both. An unknown kind
// has no ranges, which callers must handle as nullopt.
std::optional<Archives> archives_of(DatKind kind)
{
    switch (kind) {
    case DatKind::Portal:
    case DatKind::HighRes: return Archives::Portal;
    case DatKind::Local: return Archives::Local;
    case DatKind::Cell: return Archives::Cell;
    case DatKind::Unknown: break;
    }
    return std::nullopt;
}

}  // namespace

std::string_view kind_name(DatKind kind)
{
    switch (kind) {
    case DatKind::Portal: return "portal";
    case DatKind::HighRes: return "highres";
    case DatKind::Cell: return "cell";
    case DatKind::Local: return "local";
    case DatKind::Unknown: break;
    }
    return "unknown";
}

// Constant-time lookup that relies on the order asserted above. For Texture it gives "Texture",
// never "RenderSurface". The view points at a string literal, so it stays valid for the whole run.
std::string_view type_name(DatFileType type)
{
    return names.at(static_cast<std::size_t>(type)).name;
}

DatFileType type_of(DatKind kind, std::uint32_t id)
{
    // Tested before the kind and before any masking, so the record is recognised in each kind of
    // archive, the unknown one included.
    if (id == iteration_record_id) return Iteration;
    const auto archives = archives_of(kind);
    if (!archives) return Unknown;
    // A cell id carries its landblock in the high half, which says nothing of the type. 0xA9B40100
    // becomes 0x0100 and is an EnvCell; 0xA9B400FF becomes 0x00FF, below the first range, and is
    // Unknown.
    const std::uint32_t key = *archives == Archives::Cell ? (id & 0xFFFFU) : id;
    // The first row that fits wins, so a narrow range placed after a wider one around it would
    // never be reached. Ids in the gaps between ranges, such as 0x01010000, fit no row.
    const auto* const range = std::ranges::find_if(
        ranges, [&](const IdRange& r) { return r.archives == *archives && key >= r.first && key <= r.last; });
    return range == ranges.end() ? Unknown : range->type;
}

// Agrees with type_of(): whatever type that gives for a kind, this accepts for the same kind. It
// reads the same rows, so a new range needs no change here.
bool kind_holds(DatKind kind, DatFileType type)
{
    // Unknown passes for each kind because type_of() can answer it in any archive; it means an id
    // without a range, not a type in the wrong place.
    if (type == Iteration || type == Unknown) return true;
    const auto archives = archives_of(kind);
    // The test of `archives` must come first, as the lambda dereferences it. For an unknown kind
    // the answer is therefore false for all types but the two above.
    return archives &&
           std::ranges::any_of(ranges, [&](const IdRange& r) { return r.archives == *archives && r.type == type; });
}

// Searches the whole table, alternatives included, so "rendersurface" gives Texture. Names must
// match in full, with no trimming. "Unknown" is itself a name and gives DatFileType::Unknown,
// which differs from the nullopt of a name not found.
std::optional<DatFileType> type_from_name(std::string_view name)
{
    const auto* const found =
        std::ranges::find_if(names, [name](const TypeName& t) { return equal_ignoring_ascii_case(t.name, name); });
    if (found == names.end()) return std::nullopt;
    return found->type;
}

// The span views a constant array that lives as long as the program, so callers may keep it.
// Unknown comes first and EnvCell last, in the enumeration's order.
std::span<const DatFileType> all_types()
{
    return every_type;
}

}  // namespace fernhollow
