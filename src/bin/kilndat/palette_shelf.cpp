#include "bin/kilndat/palette_shelf.hpp"

#include <utility>
#include <variant>

namespace kilndat {
namespace {

// Archives hold a few thousand palettes, of 8 kB at most; textures use them in runs.
constexpr std::size_t most_kept = 512;

}  // namespace

std::expected<fernhollow::DatPalette, PaletteFault> PaletteShelf::find(std::uint32_t id)
{
    {
        const std::scoped_lock lock{kept_mutex_};
        if (const auto kept = kept_.find(id); kept != kept_.end()) return kept->second;
    }
    // Read outside the lock: two threads may read one palette at once, and keep the same.
    for (const auto& [path, archive] : archives_) {
        auto contents = archive->read(id);
        if (!contents && std::holds_alternative<fernhollow::DatError::NotFound>(contents.error().value)) continue;
        if (!contents) return std::unexpected(PaletteFault{id, path, std::move(contents.error())});
        auto palette = fernhollow::read_palette(id, *contents);
        if (!palette) return std::unexpected(PaletteFault{id, path, std::move(palette.error())});
        const std::scoped_lock lock{kept_mutex_};
        if (kept_.size() == most_kept) kept_.clear();
        return kept_.try_emplace(id, std::move(*palette)).first->second;
    }
    return std::unexpected(PaletteFault{id, std::nullopt, fernhollow::DatError::NotFound{id}});
}

}  // namespace kilndat
