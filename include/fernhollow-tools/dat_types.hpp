// What the files of a DAT archive are, by their id: the types the client gives its files, and the ranges
// of ids each type takes in each kind of archive. C++20: what the tool library, the DAT reader and the readers
// of what the files hold share.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace fernhollow {

// The id of the record that says which iteration (patch level) the archive holds, in every kind of archive.
inline constexpr std::uint32_t iteration_record_id = 0xFFFF0001;

// The kinds of archive the client has: DatArchive's kind_of tells an archive's from its header.
enum class DatKind { Portal, HighRes, Cell, Local, Unknown };
// "portal", "highres", "cell", "local", "unknown".
std::string_view kind_name(DatKind kind);

enum class DatFileType : std::uint8_t {
    Unknown,    // an id in no range of its archive's kind: no fault, only not known
    Iteration,  // the record iteration_record_id, in every kind of archive
    // Portal and high-resolution archives.
    GfxObj,
    Setup,
    Animation,
    Palette,
    SurfaceTexture,
    Texture,
    Surface,
    MotionTable,
    Wave,
    Environment,
    CharGen,
    SecondaryAttributeTable,
    SkillTable,
    ChatPoseTable,
    ObjectHierarchy,
    SpellTable,
    SpellComponentTable,
    XpTable,
    BadData,
    ContractTable,
    TabooTable,
    FileToId,
    NameFilterTable,
    QualityFilter,
    MonitoredProperties,
    PaletteSet,
    Clothing,
    DegradeInfo,
    Scene,
    Region,
    KeyMap,
    RenderTexture,
    RenderMaterial,
    MaterialModifier,
    MaterialInstance,
    RenderMesh,
    SoundTable,
    EnumMapper,
    DidMapper,
    ActionMap,
    DualDidMapper,
    CombatTable,
    String,
    ParticleEmitter,
    PhysicsScript,
    PhysicsScriptTable,
    ItemMutation,
    MasterProperty,
    Font,
    FontLocal,
    DbProperties,
    // Local (language) archives.
    UiLayout,
    StringTable,
    StringState,
    // Cell archives, by the low 16 bits of the id.
    Landblock,
    LandblockInfo,
    EnvCell,
};

// The type's name as people and the client's tools write it: "Texture", "Unknown".
std::string_view type_name(DatFileType type);

// The type of the file with this id in an archive of this kind. Unknown for an archive of an unknown kind.
DatFileType type_of(DatKind kind, std::uint32_t id);

// Whether archives of this kind hold files of this type: Iteration and Unknown in every kind, Landblock in
// cell archives alone, Texture in portal and high-resolution ones.
bool kind_holds(DatKind kind, DatFileType type);

// The type with this name, in any ASCII case; the common alternative names are taken too ("RenderSurface"
// is Texture, "LayoutDesc" UiLayout).
std::optional<DatFileType> type_from_name(std::string_view name);

// Every type, Unknown and Iteration first, then in the order of the enumeration.
std::span<const DatFileType> all_types();

}  // namespace fernhollow
