#include "bin/kilndat/palettes.hpp"

#include <fernhollow-tools/dat_types.hpp>

#include <algorithm>
#include <new>
#include <utility>
#include <variant>

namespace kilndat {
namespace {

// Palettes kept for the textures to come, beside those in use: an archive's are a few thousand of 8 kB at
// most, but a record may claim far more.
constexpr std::uint64_t most_kept_bytes = std::uint64_t{64} << 20U;

bool no_memory(const fernhollow::DatError& error)
{
    return std::holds_alternative<fernhollow::DatError::Io>(error.value) && !fernhollow::ends_reading(error);
}

}  // namespace

ArchivePalettes::ArchivePalettes(std::vector<PaletteArchive> archives, MemoryBudget& budget)
    : archives_(std::move(archives)), budget_(budget)
{
}

std::expected<SharedPalette, PaletteFault> ArchivePalettes::find(std::uint32_t id)
{
    // A palette's id is one that palettes take, whatever the archive: anything else is read as no palette.
    if (fernhollow::type_of(fernhollow::DatKind::Portal, id) != fernhollow::DatFileType::Palette) {
        return std::unexpected(PaletteFault{id, PaletteFault::Why::NotAPalette});
    }
    std::unique_lock lock{mutex_};
    auto& kept = kept_[id];
    read_.wait(lock, [&] { return !kept.reading; });
    kept.last_used = ++uses_;
    if (kept.found) return *kept.found;
    kept.reading = true;
    // However the reading ends, a thread that waits for it is woken: by an exception too (memory), when the
    // palette is read again by whoever asks next.
    struct Read {
        ArchivePalettes& palettes;
        std::unique_lock<std::mutex>& lock;
        Kept& kept;
        ~Read()
        {
            if (!lock.owns_lock()) lock.lock();
            kept.reading = false;
            palettes.read_.notify_all();
        }
    } reading{*this, lock, kept};
    lock.unlock();
    auto found = read(id);
    lock.lock();
    // Memory refused is not kept: it may be had later, when the palette is asked for again.
    if (found || found.error().why != PaletteFault::Why::NoMemory) {
        kept.found = found;
        kept.bytes = found ? (*found)->colours.size() * sizeof(std::uint32_t) : 0;
        kept_bytes_ += kept.bytes;
        keep_within_bound(id);
    }
    return found;
}

// The palette from the first archive of palettes that holds it.
std::expected<SharedPalette, PaletteFault> ArchivePalettes::read(std::uint32_t id)
{
    using Why = PaletteFault::Why;
    for (const auto& [path, archive, damaged] : archives_) {
        if (!fernhollow::kind_holds(fernhollow::kind_of(archive->header()), fernhollow::DatFileType::Palette)) continue;
        const auto entry = archive->find(id);
        if (!entry && std::holds_alternative<fernhollow::DatError::NotFound>(entry.error().value)) continue;
        if (!entry) {
            if (no_memory(entry.error())) return std::unexpected(PaletteFault{id, Why::NoMemory});
            return std::unexpected(PaletteFault{id, Why::Unusable, path, entry.error()});
        }
        // Its chain reaches another record's blocks: what it would be read with is not its own.
        if (const auto damage = damaged->find(id); damage != damaged->end()) {
            return std::unexpected(
                PaletteFault{id, Why::Unusable, path, fernhollow::DatError::Corruption{damage->second.text()}});
        }
        auto contents = archive->contents(*entry);
        if (!contents) {
            if (!contents.error().damage && no_memory(contents.error().error)) {
                return std::unexpected(PaletteFault{id, Why::NoMemory});
            }
            return std::unexpected(PaletteFault{id, Why::Unusable, path, std::move(contents.error().error)});
        }
        auto palette = fernhollow::read_palette(id, *contents);
        if (!palette) {
            if (!palette.error().damage) return std::unexpected(PaletteFault{id, Why::NoMemory});
            return std::unexpected(PaletteFault{id, Why::Unusable, path, std::move(palette.error().error)});
        }
        contents = {};
        // What it holds counted in the budget while it lives, kept here or used by a texture.
        const auto bytes = palette->colours.size() * sizeof(std::uint32_t);
        try {
            auto held = std::make_unique<const fernhollow::DatPalette>(std::move(*palette));
            budget_.take(bytes);
            // Should the shared pointer's own memory be refused, the deleter has run: nothing is left held.
            return SharedPalette{held.release(), [&budget = budget_, bytes](const fernhollow::DatPalette* ended) {
                                     budget.give_back(bytes);
                                     delete ended;  // NOLINT(cppcoreguidelines-owning-memory): its owner's end
                                 }};
        } catch (const std::bad_alloc&) {
            return std::unexpected(PaletteFault{id, Why::NoMemory});
        }
    }
    return std::unexpected(PaletteFault{id, Why::Missing});
}

// The palettes read last kept, up to the bound, and always the one just read; those in use stay alive with
// their textures all the same.
void ArchivePalettes::keep_within_bound(std::uint32_t just_read)
{
    while (kept_bytes_ > most_kept_bytes) {
        auto oldest = kept_.end();
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->first == just_read || it->second.bytes == 0 || it->second.reading) continue;
            if (oldest == kept_.end() || it->second.last_used < oldest->second.last_used) oldest = it;
        }
        if (oldest == kept_.end()) return;
        kept_bytes_ -= oldest->second.bytes;
        kept_.erase(oldest);
    }
}

}  // namespace kilndat
