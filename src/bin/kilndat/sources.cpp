/*
 * Looks a record up by type and id through the archives in order, and sorts a failure into
 * missing, unusable or out of memory. Only absence moves the search on: a damaged or unreadable
 * record ends it, so a later archive's copy is not taken in its place.
 */
#include "bin/kilndat/sources.hpp"

#include <utility>
#include <variant>

namespace kilndat {
namespace {

bool no_memory(const fernhollow::DatError& error)
{
    return std::holds_alternative<fernhollow::DatError::Io>(error.value) && !fernhollow::ends_reading(error);
}

}  // namespace

SourceFault SourceFault::of_reading(const SourceArchive& source, fernhollow::DatFileFault fault)
{
    // A fault marked as damage is reported as such whatever its error says; only an unmarked one
    // can count as a lack of memory.
    if (!fault.damage && no_memory(fault.error)) return {Why::NoMemory};
    return {Why::Unusable, source.path, std::move(fault.error)};
}

std::expected<SourceRecord, SourceFault> source_record(std::span<const SourceArchive> archives,
                                                       fernhollow::DatFileType type, std::uint32_t id)
{
    using Why = SourceFault::Why;
    for (const auto& source : archives) {
        const auto kind = fernhollow::kind_of(source.archive->header());
        // What type an id has depends on the archive's kind, so the same id may mean something
        // else in the next archive.
        if (!fernhollow::kind_holds(kind, type) || fernhollow::type_of(kind, id) != type) continue;
        const auto entry = source.archive->find(id);
        if (!entry && std::holds_alternative<fernhollow::DatError::NotFound>(entry.error().value)) continue;
        if (!entry) {
            if (no_memory(entry.error())) return std::unexpected(SourceFault{Why::NoMemory});
            return std::unexpected(SourceFault{Why::Unusable, source.path, entry.error()});
        }
        // Its chain reaches another record's blocks: what it would be read with is not its own.
        if (const auto damage = source.damaged->find(id); damage != source.damaged->end()) {
            return std::unexpected(
                SourceFault{Why::Unusable, source.path, fernhollow::DatError::Corruption{damage->second.text()}});
        }
        auto contents = source.archive->contents(*entry);
        if (!contents) return std::unexpected(SourceFault::of_reading(source, std::move(contents.error())));
        // The result points at the caller's SourceArchive element, which must outlive it; the
        // contents are its own.
        return SourceRecord{&source, std::move(*contents)};
    }
    return std::unexpected(SourceFault{Why::Missing});
}

}  // namespace kilndat
