// The conversion request that the front end hands to the conversion engine. C++20.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <version>

#if defined(__cpp_lib_format)
#include <format>
#endif

namespace fernhollow {

// Which parts of the client's data the QPX archive keeps.
enum class ArchiveProfile { Pruned, Full, Micro, Boot };

inline constexpr ArchiveProfile default_profile = ArchiveProfile::Full;
inline constexpr std::uint32_t default_boot_landblock = 0xA9B4;

// How a profile is written on the command line and described in help.
struct ProfileValue {
    std::string_view name;
    std::optional<std::string_view> description;
};

// Everything about each profile, one row each, in declaration order; everything else reads it. Adding a
// profile is an enumerator and its row here.
struct ProfileRow {
    ArchiveProfile profile;
    std::string_view name;        // on the command line: "full"
    std::string_view debug_name;  // in diagnostics: "Full"
    std::optional<std::string_view> description;
};

inline constexpr std::array profile_table{
    ProfileRow{ArchiveProfile::Pruned, "pruned", "Pruned", std::nullopt},
    ProfileRow{ArchiveProfile::Full, "full", "Full", std::nullopt},
    ProfileRow{ArchiveProfile::Micro, "micro", "Micro", std::nullopt},
    // The em dash as its UTF-8 bytes: a compiler whose narrow execution character set is not UTF-8 would
    // write \u2014 as a byte of its code page.
    ProfileRow{ArchiveProfile::Boot, "boot", "Boot",
               "Phase 5.0 obj 8 \xE2\x80\x94 bootstrap pack for the browser's manifest-mode resource source. See "
               "`StripperManifest::boot` for inclusion rules"},
};

// Each row is its enumerator's, at the enumerator's ordinal, so a profile's row is found by its ordinal.
// (That no enumerator lacks a row is checked where the library is built.)
static_assert([] {
    for (std::size_t i = 0; i < profile_table.size(); ++i) {
        if (static_cast<std::size_t>(profile_table[i].profile) != i) return false;
    }
    return true;
}());

// Every profile, in declaration order.
constexpr std::array<ArchiveProfile, profile_table.size()> archive_profiles()
{
    std::array<ArchiveProfile, profile_table.size()> profiles{};
    for (std::size_t i = 0; i < profile_table.size(); ++i) profiles[i] = profile_table[i].profile;
    return profiles;
}

// Whether the value is one of the profiles, whose row is then profile_table[ordinal].
constexpr bool has_row(ArchiveProfile profile)
{
    return static_cast<std::size_t>(profile) < profile_table.size();
}

constexpr ProfileValue possible_value(ArchiveProfile profile)
{
    if (!has_row(profile)) return {"", std::nullopt};
    const auto& row = profile_table[static_cast<std::size_t>(profile)];
    return {row.name, row.description};
}

// The profile whose command-line name is exactly `name` ("boot": Boot); case matters.
constexpr std::optional<ArchiveProfile> profile_from_name(std::string_view name)
{
    for (const auto& row : profile_table) {
        if (row.name == name) return row.profile;
    }
    return std::nullopt;
}

// The enumerator's own name ("Full"), as diagnostics show it.
std::string_view debug_name(ArchiveProfile profile);
std::ostream& operator<<(std::ostream& out, ArchiveProfile profile);

// One input DAT archive, optionally placed under an explicit namespace.
struct DatInputSpec {
    std::filesystem::path path;
    std::optional<std::string> namespace_;  // never empty when present; may contain '/'

    friend bool operator==(const DatInputSpec&, const DatInputSpec&) = default;
};

// One conversion: inputs in command-line order (duplicates kept) into one QPX archive.
struct KilnpackOptions {
    std::vector<DatInputSpec> inputs;
    std::filesystem::path output;
    ArchiveProfile profile = default_profile;
    std::uint32_t boot_landblock = default_boot_landblock;  // read only by the Boot profile

    friend bool operator==(const KilnpackOptions&, const KilnpackOptions&) = default;
};

}  // namespace fernhollow

#if defined(__cpp_lib_format)
// std::format("{}", profile): the debug name, as operator<< writes it; a string's width and fill apply.
template <>
struct std::formatter<fernhollow::ArchiveProfile> : std::formatter<std::string_view> {
    template <typename FormatContext>
    auto format(fernhollow::ArchiveProfile profile, FormatContext& context) const
    {
        return std::formatter<std::string_view>::format(fernhollow::debug_name(profile), context);
    }
};
#endif
