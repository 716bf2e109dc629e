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
        // Checked against the bytes there before the colours take any memory.
        if (in.intact() && count > in.remaining() / 4) {
            in.damaged_it("counts " + counted(count, "colour", "colours") + ", which would take " +
                          counted_bytes(std::uint64_t{count} * 4) + " where " + std::to_string(in.remaining()) +
                          (in.remaining() == 1 ? " is left" : " are left"));
        }
        if (!in.intact()) return in.fault();
        DatPalette palette{id, {}};
        palette.colours.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) palette.colours.push_back(in.u32("colours"));
        return in.ends_with(std::move(palette));
    });
}

}  // namespace fernhollow
