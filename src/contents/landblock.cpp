/*
 * Reads a landblock's terrain, its info record's cell count, and the leading fields of an EnvCell.
 * The landblock is read to its end and closed with ends_with. The other two stop once they have
 * the fields they want, so they ask intact() themselves and say nothing about the bytes that
 * follow.
 */
#include "contents/content_reader.hpp"
#include "tools/without_throwing.hpp"

#include <fernhollow-tools/dat_contents.hpp>

#include <string>

namespace fernhollow {
namespace {

// The ids a landblock's EnvCells may take: 0x0100 up to the id before its LandblockInfo's and its own.
constexpr std::uint32_t most_cells = 0xFFFEU - 0x0100U;

}  // namespace

// There are three outcomes: an empty record is a success holding nullopt, a damaged one is a
// fault, and anything else is a landblock.
std::expected<std::optional<DatLandblock>, DatFileFault> read_landblock(std::uint32_t id,
                                                                        std::span<const std::byte> record)
{
    return without_throwing(id, [&]() -> std::expected<std::optional<DatLandblock>, DatFileFault> {
        if (record.empty()) return std::nullopt;
        ContentReader in{id, record};
        in.own_id();
        // Braced initialisers run left to right, so the flag is read here, before the terrain. Any
        // nonzero flag counts as true.
        DatLandblock landblock{id, in.u32("objects flag") != 0, {}, {}};
        for (auto& word : landblock.terrain) word = in.u16("terrain words");
        for (auto& height : landblock.heights) height = in.u8("heights");
        in.u8("pad byte");
        // ends_with gives a plain landblock or a fault, so the value is wrapped again to fit the
        // optional in the return type.
        auto read = in.ends_with(landblock);
        if (!read) return std::unexpected(std::move(read.error()));
        return std::optional{*read};
    });
}

std::expected<DatLandblockInfo, DatFileFault> read_landblock_info(std::uint32_t id, std::span<const std::byte> record)
{
    return without_throwing(id, [&]() -> std::expected<DatLandblockInfo, DatFileFault> {
        ContentReader in{id, record};
        in.own_id();
        const DatLandblockInfo info{id, in.u32("cell count")};
        // The limit is 0xFFFE - 0x0100 = 65278, the ids 0x0100 to 0xFFFD. intact() comes first so
        // that a count from a failed read is not judged as well.
        if (in.intact() && info.cell_count > most_cells) {
            in.damaged_it("counts " + std::to_string(info.cell_count) + " cells, more than the " +
                          std::to_string(most_cells) + " ids a landblock's cells may take");
        }
        if (!in.intact()) return in.fault();
        return info;
    });
}

// Takes the same first fields as read_env_cell, in the same order, but stops at the three counts
// without reading the lists they size. A change to that part of the layout has to be made in both.
std::expected<DatEnvCellHeader, DatFileFault> read_env_cell_header(std::uint32_t id, std::span<const std::byte> record)
{
    return without_throwing(id, [&]() -> std::expected<DatEnvCellHeader, DatFileFault> {
        ContentReader in{id, record};
        in.own_id();
        DatEnvCellHeader cell{id, in.u32("flags"), 0, 0, 0};
        const auto again = in.u32("id, given again");
        if (in.intact() && again != id) in.damaged_it("gives its id again as " + hex_id(again));
        cell.surface_count = in.u8("surface count");
        cell.portal_count = in.u8("portal count");
        cell.visible_cell_count = in.u16("visible cell count");
        if (!in.intact()) return in.fault();
        return cell;
    });
}

}  // namespace fernhollow
