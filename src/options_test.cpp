/*
 * Checks the archive profiles and the request options. One table fixes each profile's position,
 * command-line name, debug name and whether it has a description; other cases look names up,
 * compare requests after one change at a time, and pass a profile to std::format. Some checks are
 * static_asserts, so the lookups they use must also work at compile time.
 */
#include <fernhollow-tools/options.hpp>

#include <doctest/doctest.h>

#include <sstream>
#include <version>

using fernhollow::ArchiveProfile;

TEST_CASE("profiles: names, descriptions and order")
{
    struct Row {
        ArchiveProfile profile;
        std::string_view name;
        std::string_view debug;
        bool described;
    };
    constexpr std::array<Row, 4> table{{
        {ArchiveProfile::Pruned, "pruned", "Pruned", false},
        {ArchiveProfile::Full, "full", "Full", false},
        {ArchiveProfile::Micro, "micro", "Micro", false},
        {ArchiveProfile::Boot, "boot", "Boot", true},
    }};
    static_assert(fernhollow::possible_value(fernhollow::default_profile).name == "full");
    for (std::size_t ordinal = 0; ordinal < table.size(); ++ordinal) {
        const auto& row = table[ordinal];
        CAPTURE(row.name);
        CHECK(fernhollow::archive_profiles()[ordinal] == row.profile);
        // The enumerator's value must equal its position, as debug_name uses the value as an index
        // into profile_table.
        CHECK(static_cast<std::size_t>(row.profile) == ordinal);
        CHECK(fernhollow::possible_value(row.profile).name == row.name);
        CHECK(fernhollow::possible_value(row.profile).description.has_value() == row.described);
        CHECK(fernhollow::debug_name(row.profile) == row.debug);
        std::ostringstream shown;
        shown << row.profile;
        CHECK(shown.str() == row.debug);
    }
}

TEST_CASE("profiles: the boot description is shown as written, em dash included")
{
    // The dash is spelled as its three UTF-8 bytes, so the expected text does not depend on how
    // the compiler encodes literals. The blank after \x94 also ends the escape; without it the b
    // of bootstrap would be read as another hex digit.
    CHECK(fernhollow::possible_value(ArchiveProfile::Boot).description ==
          std::optional<std::string_view>{
              "Phase 5.0 obj 8 \xE2\x80\x94 bootstrap pack for the browser's manifest-mode resource source. "
              "See `StripperManifest::boot` for inclusion rules"});
}

TEST_CASE("request: defaults and input equality")
{
    const fernhollow::KilnpackOptions options;
    CHECK(options.profile == ArchiveProfile::Full);
    CHECK(options.boot_landblock == 0xA9B4U);

    const fernhollow::DatInputSpec plain{"portal.dat", std::nullopt};
    CHECK(plain == fernhollow::DatInputSpec{"portal.dat", std::nullopt});
    CHECK(plain != fernhollow::DatInputSpec{"portal.dat", "portal"});
    CHECK(plain == fernhollow::DatInputSpec{std::filesystem::path{"portal.dat"}, std::nullopt});
    CHECK(fernhollow::DatInputSpec{"a//b.dat", "x"} == fernhollow::DatInputSpec{"a/b.dat", "x"});  // element-wise
}

TEST_CASE("profile_from_name: the command-line names, exactly")
{
    for (const auto profile : fernhollow::archive_profiles()) {
        CHECK(fernhollow::profile_from_name(fernhollow::possible_value(profile).name) == profile);
    }
    static_assert(fernhollow::profile_from_name("boot") == ArchiveProfile::Boot);
    // Near misses: matching is case-sensitive, trims no blanks, and takes neither a prefix (boo)
    // nor a longer word (bootstrap).
    for (const std::string_view name : {"Boot", "BOOT", "boot ", " boot", "", "Full", "bootstrap", "boo"}) {
        CAPTURE(name);
        CHECK_FALSE(fernhollow::profile_from_name(name).has_value());
    }
}

TEST_CASE("requests compare member by member: paths as paths, namespaces as optional text")
{
    const fernhollow::KilnpackOptions request{
        .inputs = {{"portal.dat", "eor/portal"}, {"cell.dat", std::nullopt}},
        .output = "out/bundle.qpx",
        .profile = ArchiveProfile::Boot,
        .boot_landblock = 0x7D64,
    };
    // The doubled separator disappears when the path is split into elements, so the request still
    // compares equal although the strings differ.
    auto same = request;
    same.output = "out//bundle.qpx";
    CHECK(request == same);
    // Each entry alters one member of a fresh copy, so an equality that ignored that member would
    // fail on its entry.
    const std::vector<void (*)(fernhollow::KilnpackOptions&)> changes{
        [](fernhollow::KilnpackOptions& r) { r.inputs.pop_back(); },
        [](fernhollow::KilnpackOptions& r) { std::swap(r.inputs[0], r.inputs[1]); },  // order matters
        [](fernhollow::KilnpackOptions& r) { r.inputs[1].namespace_ = ""; },          // empty is not absent
        [](fernhollow::KilnpackOptions& r) { r.output = "out/bundle.QPX"; },
        [](fernhollow::KilnpackOptions& r) { r.profile = ArchiveProfile::Micro; },
        [](fernhollow::KilnpackOptions& r) { r.boot_landblock = 0x7D65; },
    };
    for (const auto& change : changes) {
        auto other = request;
        change(other);
        CHECK(request != other);
    }
}

#if defined(__cpp_lib_format)
TEST_CASE("std::format shows a profile's debug name")
{
    CHECK(std::format("{}", ArchiveProfile::Micro) == "Micro");
    // Full has 4 characters in a width of 8, so centring puts two blanks on each side.
    CHECK(std::format("[{:^8}]", ArchiveProfile::Full) == "[  Full  ]");
}
#endif
