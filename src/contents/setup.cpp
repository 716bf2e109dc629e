#include "contents/content_reader.hpp"
#include "contents/geometry.hpp"
#include "tools/without_throwing.hpp"

#include <fernhollow-tools/dat_models.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace fernhollow {
namespace {

constexpr std::size_t frame_bytes = 28;

// The bytes of each hook type's payload after its type and direction; a replace-part hook (5) is read by
// itself. nullopt for a type no hook has.
std::optional<std::size_t> hook_payload(std::uint32_t type)
{
    constexpr std::array<std::int8_t, 27> bytes{
        0,   // 0 nothing
        4,   // 1 sound
        4,   // 2 sound table
        28,  // 3 attack: a part, six floats
        0,   // 4 done
        -1,  // 5 replace part
        4,   // 6 ethereal
        16,  // 7 part transparency
        12,  // 8 luminosity
        16,  // 9 part luminosity
        12,  // 10 diffuse
        16,  // 11 part diffuse
        8,   // 12 scale
        40,  // 13 create particle
        4,   // 14 destroy particle
        4,   // 15 stop particle
        4,   // 16 no draw
        0,   // 17 default script
        4,   // 18 script part
        8,   // 19 script call
        12,  // 20 transparency
        16,  // 21 tweaked sound
        12,  // 22 spin
        8,   // 23 texture velocity
        12,  // 24 part texture velocity
        4,   // 25 light
        40,  // 26 blocking particle, read as 13
    };
    if (type >= bytes.size() || bytes.at(type) < 0) return std::nullopt;
    return static_cast<std::size_t>(bytes.at(type));
}

// A replace-part hook's payload: a part, a packed id (one u16, or two where the first has its top bit),
// then padding to 4 from the record's start, as the client reads it.
void skip_replace_part(ContentReader& in)
{
    in.u8("replace-part hook's part");
    const auto first = in.u16("replace-part hook's model");
    if ((first & 0x8000U) != 0) in.u16("replace-part hook's model");
    skip_padding(in, "replace-part hook's padding");
}

DatSetup::Placement read_placement(ContentReader& in, std::int32_t key, std::size_t parts)
{
    DatSetup::Placement placement{key, {}, 0};
    const auto name = "placement frame " + std::to_string(key);
    if (!in.counts(static_cast<std::int64_t>(parts), frame_bytes, "frame", "frames")) return placement;
    placement.frames.reserve(parts);
    for (std::size_t part = 0; part < parts; ++part) {
        placement.frames.push_back(read_frame(in, "placement frames", name + "'s part " + std::to_string(part)));
    }
    const auto hooks = in.u32("hook count");
    if (!in.counts(hooks, 8, "hook", "hooks")) return placement;
    for (std::uint32_t i = 0; i < hooks && in.intact(); ++i) {
        const auto type = in.u32("hook type");
        in.i32("hook direction");
        if (!in.intact()) break;
        if (type == 5) {
            skip_replace_part(in);
        } else if (const auto bytes = hook_payload(type)) {
            in.take(*bytes, "hook");
        } else {
            in.damaged_its(name + "'s hook " + std::to_string(i) + " is of type " + std::to_string(type) +
                           ", which no hook is");
        }
    }
    placement.hooks = hooks;
    return placement;
}

// `count` items of `bytes` each, stepped over; how many.
std::size_t skip_items(ContentReader& in, std::int64_t count, std::size_t bytes, std::string_view one,
                       std::string_view many)
{
    if (!in.counts(count, bytes, one, many)) return 0;
    in.take(static_cast<std::size_t>(count) * bytes, many);
    return static_cast<std::size_t>(count);
}

// Holding locations or connection points: a key, a part and a frame each.
std::size_t read_located(ContentReader& in, std::string_view one, std::string_view many)
{
    const auto count = in.i32(many);
    if (!in.counts(count, 8 + frame_bytes, one, many)) return 0;
    for (std::int32_t i = 0; i < count && in.intact(); ++i) {
        in.i32(many);
        in.i32(many);
        read_frame(in, many, std::string{one} + " " + std::to_string(i));
    }
    return static_cast<std::size_t>(count);
}

}  // namespace

const DatSetup::Placement* DatSetup::shown_placement() const
{
    for (const auto key : {placement_resting, placement_default}) {
        const auto found = std::ranges::find(placements, key, &Placement::key);
        if (found != placements.end()) return &*found;
    }
    return nullptr;
}

std::expected<DatSetup, DatFileFault> read_setup(std::uint32_t id, std::span<const std::byte> record)
{
    return without_throwing(id, [&]() -> std::expected<DatSetup, DatFileFault> {
        ContentReader in{id, record};
        in.own_id();
        DatSetup setup{};
        setup.id = id;
        setup.flags = in.u32("flags");
        const auto parts = in.u32("part count");
        if (in.counts(parts, 4, "part", "parts")) {
            setup.parts.reserve(parts);
            for (std::uint32_t i = 0; i < parts; ++i) setup.parts.push_back(in.u32("parts"));
        }
        if ((setup.flags & setup_parent_indices) != 0 && in.counts(parts, 4, "parent index", "parent indices")) {
            for (std::uint32_t i = 0; i < parts; ++i) setup.parents.push_back(in.u32("parent indices"));
        }
        if ((setup.flags & setup_default_scales) != 0 && in.counts(parts, 12, "scale", "scales")) {
            for (std::uint32_t i = 0; i < parts; ++i) {
                setup.scales.push_back(read_vector(in, "default scales", "part " + std::to_string(i) + "'s scale"));
            }
        }
        setup.holding_locations = read_located(in, "holding location", "holding locations");
        setup.connection_points = read_located(in, "connection point", "connection points");
        const auto placements = in.i32("placement count");
        if (in.counts(placements, 4 + 4, "placement frame", "placement frames")) {
            for (std::int32_t i = 0; i < placements && in.intact(); ++i) {
                const auto key = in.i32("placement key");
                setup.placements.push_back(read_placement(in, key, setup.parts.size()));
            }
        }
        setup.cylinder_spheres =
            skip_items(in, in.u32("cylinder sphere count"), 20, "cylinder sphere", "cylinder spheres");
        setup.spheres = skip_items(in, in.u32("sphere count"), 16, "sphere", "spheres");
        in.take(std::size_t{4} * 4, "height, radius and step heights");
        in.take(std::size_t{2} * 16, "sorting and selection spheres");
        setup.lights = skip_items(in, in.i32("light count"), 48, "light", "lights");
        in.take(std::size_t{5} * 4, "defaults");
        return in.ends_with(std::move(setup));
    });
}

}  // namespace fernhollow
