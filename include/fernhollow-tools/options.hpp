// The conversion request that the front end hands to the conversion engine. C++20.
#pragma once

#include <array>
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

// Every profile, in declaration order.
constexpr std::array<ArchiveProfile, 4> archive_profiles()
{
    return {ArchiveProfile::Pruned, ArchiveProfile::Full, ArchiveProfile::Micro, ArchiveProfile::Boot};
}

constexpr ProfileValue possible_value(ArchiveProfile profile)
{
    switch (profile) {
    case ArchiveProfile::Pruned: return {"pruned", std::nullopt};
    case ArchiveProfile::Full: return {"full", std::nullopt};
    case ArchiveProfile::Micro: return {"micro", std::nullopt};
    case ArchiveProfile::Boot:
        return {"boot", "Phase 5.0 obj 8 \u2014 bootstrap pack for the browser's manifest-mode resource "
                        "source. See `StripperManifest::boot` for inclusion rules"};
    }
    return {"", std::nullopt};  // unreachable for a valid enumerator
}

// The profile whose command-line name is exactly `name` ("boot": Boot); case matters.
constexpr std::optional<ArchiveProfile> profile_from_name(std::string_view name)
{
    for (const auto profile : archive_profiles()) {
        if (possible_value(profile).name == name) return profile;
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
