// The archives a decoded file's records are looked for in: the file's own archive, then each archive given
// with --with, in that order (a high-resolution archive's textures take the portal archive's palettes; a
// cell archive's rooms its environments, surfaces and objects). A record is taken from the first archive
// that holds its type and that id, never from a file of another type with the same id.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "bin/kilndat/damaged_chains.hpp"

#include <fernhollow-tools/dat.hpp>
#include <fernhollow-tools/dat_types.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kilndat {

// An archive records are looked for in, and its files that nothing may use.
struct SourceArchive {
    std::string path;  // as the command line gave it
    const fernhollow::DatArchive* archive;
    const DamagedChains* damaged;
};

// Why a record could not be had.
struct SourceFault {
    enum class Why {
        Missing,   // in none of the archives that hold its type
        Unusable,  // there, but damaged (its record, its chain) or unreadable: `archive` and `error` say
        NoMemory,  // the system would not give what reading it takes
    };
    Why why;
    std::optional<std::string> archive = {};         // NOLINT(readability-redundant-member-init): Unusable's
    std::optional<fernhollow::DatError> error = {};  // NOLINT(readability-redundant-member-init): Unusable's

    // The fault of a record that was found and read, and is damaged (or took more memory than there was).
    static SourceFault of_reading(const SourceArchive& source, fernhollow::DatFileFault fault);
};

struct SourceRecord {
    const SourceArchive* source;
    std::vector<std::byte> contents;  // inflated
};

// The record from the first archive that holds its type and id. May be called from several threads at once.
std::expected<SourceRecord, SourceFault> source_record(std::span<const SourceArchive> archives,
                                                       fernhollow::DatFileType type, std::uint32_t id);

}  // namespace kilndat
