// The palettes that textures name, looked for in the texture's own archive and then in each archive given
// with --with, in that order (a high-resolution archive's textures take the portal archive's palettes). Each
// is read once and shared by every texture and thread that uses it, never copied; what it takes is counted
// in the memory budget of the files in hand.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "bin/kilndat/damaged_chains.hpp"
#include "bin/kilndat/memory_budget.hpp"

#include <fernhollow-tools/dat.hpp>
#include <fernhollow-tools/dat_contents.hpp>

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kilndat {

// An archive palettes are looked for in, and its files that nothing may use.
struct PaletteArchive {
    std::string path;  // as the command line gave it
    const fernhollow::DatArchive* archive;
    const DamagedChains* damaged;
};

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
    ArchivePalettes(std::vector<PaletteArchive> archives, MemoryBudget& budget);
    ArchivePalettes(const ArchivePalettes&) = delete;
    ArchivePalettes& operator=(const ArchivePalettes&) = delete;

    // The palette, read the first time it is asked for (a thread that asks while another reads it waits for
    // that reading); or why not, told the same way each time. May be called from several threads at once.
    std::expected<SharedPalette, PaletteFault> find(std::uint32_t id);

private:
    struct Kept {
        bool reading = false;
        std::optional<std::expected<SharedPalette, PaletteFault>> found;
        std::uint64_t bytes = 0;
        std::uint64_t last_used = 0;
    };

    std::expected<SharedPalette, PaletteFault> read(std::uint32_t id);
    void keep_within_bound(std::uint32_t just_read);

    std::vector<PaletteArchive> archives_;
    MemoryBudget& budget_;
    std::mutex mutex_;
    std::condition_variable read_;
    std::unordered_map<std::uint32_t, Kept> kept_;
    std::uint64_t kept_bytes_ = 0;
    std::uint64_t uses_ = 0;
};

}  // namespace kilndat
