#include "bin/kilndat/palettes.hpp"

#include <fernhollow-tools/dat_types.hpp>

#include <utility>

namespace kilndat {
namespace {

// Palettes kept for the textures to come, beside those in use: an archive's are a few thousand of 8 kB at
// most, but a record may claim far more.
constexpr std::uint64_t most_kept_bytes = std::uint64_t{64} << 20U;

}  // namespace

ArchivePalettes::ArchivePalettes(std::vector<SourceArchive> archives, MemoryBudget& budget)
    : archives_(std::move(archives)), budget_(budget), palettes_(most_kept_bytes)
{
}

std::expected<SharedPalette, PaletteFault> ArchivePalettes::find(std::uint32_t id)
{
    // A palette's id is one that palettes take, whatever the archive: anything else is read as no palette.
    if (fernhollow::type_of(fernhollow::DatKind::Portal, id) != fernhollow::DatFileType::Palette) {
        return std::unexpected(PaletteFault{id, PaletteFault::Why::NotAPalette});
    }
    return palettes_.find(id, [&] { return read(id); });
}

Made<fernhollow::DatPalette, PaletteFault> ArchivePalettes::read(std::uint32_t id)
{
    using Why = PaletteFault::Why;
    const auto fault = [id](const SourceFault& source) {
        auto why = Why::Unusable;
        if (source.why == SourceFault::Why::Missing) why = Why::Missing;
        if (source.why == SourceFault::Why::NoMemory) why = Why::NoMemory;
        return Made<fernhollow::DatPalette, PaletteFault>{
            std::unexpected(PaletteFault{id, why, source.archive, source.error}), 0, why != Why::NoMemory};
    };
    auto record = source_record(archives_, fernhollow::DatFileType::Palette, id);
    if (!record) return fault(record.error());
    auto palette = fernhollow::read_palette(id, record->contents);
    if (!palette) return fault(SourceFault::of_reading(*record->source, std::move(palette.error())));
    record->contents = {};
    const auto bytes = palette->colours.size() * sizeof(std::uint32_t);
    auto held = counted_in(budget_, std::move(*palette), bytes);
    if (!held) return fault({SourceFault::Why::NoMemory});
    return {std::move(held), bytes};
}

}  // namespace kilndat
