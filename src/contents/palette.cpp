/*
 * Reads a palette: its id, a count, then that many colours, each kept as the u32 it is stored as.
 */
#include "contents/content_reader.hpp"
#include "tools/counted.hpp"
#include "tools/without_throwing.hpp"

#include <fernhollow-tools/dat_contents.hpp>

#include <string>

namespace fernhollow {

std::expected<DatPalette, DatFileFault> read_palette(std::uint32_t id, std::span<const std::byte> record)
{
    return without_throwing(id, [&]() -> std::expected<DatPalette, DatFileFault> {
        ContentReader in{id, record};
        in.own_id();
        const auto count = in.u32("colour count");
        // Four bytes a colour, so 256 colours take 1024. A refused count returns here, before it
        // can size the reserve.
        if (!in.counts(count, 4, "colour", "colours")) return in.fault();
        DatPalette palette{id, {}};
        palette.colours.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) palette.colours.push_back(in.u32("colours"));
        return in.ends_with(std::move(palette));
    });
}

}  // namespace fernhollow
