// Where a texture's palette is looked for: the texture's own archive, then each archive given with --with,
// in that order (a high-resolution archive's textures take the portal archive's palettes).
#pragma once

#include "bin/kilndat/layer.hpp"

#include <fernhollow-tools/dat.hpp>
#include <fernhollow-tools/dat_contents.hpp>

#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kilndat {

struct PaletteArchive {
    std::string path;  // as the command line gave it
    const fernhollow::DatArchive* archive;
};

// Why a palette could not be had: in no archive (`archive` empty), or there but unreadable.
struct PaletteFault {
    std::uint32_t palette_id;
    std::optional<std::string> archive;  // the one that holds it, damaged or unreadable
    fernhollow::DatError error;
};

class PaletteShelf {
public:
    explicit PaletteShelf(std::vector<PaletteArchive> archives) : archives_(std::move(archives)) {}

    // The palette from the first archive that holds it. Palettes read are kept, a few hundred at most. May
    // be called from several threads at once.
    std::expected<fernhollow::DatPalette, PaletteFault> find(std::uint32_t id);

private:
    std::vector<PaletteArchive> archives_;
    std::mutex kept_mutex_;
    std::unordered_map<std::uint32_t, fernhollow::DatPalette> kept_;
};

}  // namespace kilndat
