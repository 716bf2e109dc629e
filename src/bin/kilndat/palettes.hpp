// The palettes that textures name, looked for in the archives a texture's records are (sources.hpp). Each
// is read once and shared by every texture and thread that uses it, never copied; what it takes is counted
// in the memory budget of the files in hand.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "bin/kilndat/memory_budget.hpp"
#include "bin/kilndat/shared_once.hpp"
#include "bin/kilndat/sources.hpp"

#include <fernhollow-tools/dat_contents.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kilndat {

// Why a palette could not be had.
struct PaletteFault {
    enum class Why {
        NotAPalette,  // the id is none a palette takes (0x04000000 to 0x0400FFFF)
        Missing,      // in none of the archives that hold palettes
        Unusable,     // there, but damaged (its record, its chain) or unreadable: `archive` and `error` say
        NoMemory,     // the system would not give what reading it takes
    };
    std::uint32_t palette_id;
    Why why;
    std::optional<std::string> archive = {};         // NOLINT(readability-redundant-member-init): Unusable's
    std::optional<fernhollow::DatError> error = {};  // NOLINT(readability-redundant-member-init): Unusable's
};

using SharedPalette = std::shared_ptr<const fernhollow::DatPalette>;

class ArchivePalettes {
public:
    ArchivePalettes(std::vector<SourceArchive> archives, MemoryBudget& budget);

    // The palette, read the first time it is asked for; or why not, told the same way each time. May be
    // called from several threads at once.
    std::expected<SharedPalette, PaletteFault> find(std::uint32_t id);

private:
    Made<fernhollow::DatPalette, PaletteFault> read(std::uint32_t id);

    std::vector<SourceArchive> archives_;
    MemoryBudget& budget_;
    SharedOnce<std::uint32_t, fernhollow::DatPalette, PaletteFault> palettes_;
};

}  // namespace kilndat
