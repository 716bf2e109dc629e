// Verification of a DAT archive: every fault it holds, not the first only. C++23.
#pragma once

#include <fernhollow-tools/dat.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fernhollow {

enum class DatFaultKind {
    Damage,   // the archive is wrong: a file, the directory or the free list cannot be read as it says
    Warning,  // the archive reads whole, but something in it is off: space lost, a count that disagrees
};

struct DatFault {
    DatFaultKind kind;
    std::optional<std::uint32_t> file_id;  // the file it is about, when it is about one
    std::uint32_t offset;                  // where it is: the file's first block, a node, a block
    std::string what;                      // a sentence without its full stop, naming what and where
    // A second file it is about: the other of two that claim the same blocks. Initialised, so that a fault
    // may be written with the four fields above alone, as the one after it is.
    std::optional<std::uint32_t> other_file_id = {};  // NOLINT(readability-redundant-member-init)
    // Where the fault is one file's own damage (its chain, its inflation): what is wrong, said of the file.
    std::optional<DatDamage> damage = {};  // NOLINT(readability-redundant-member-init)

    friend bool operator==(const DatFault&, const DatFault&) = default;
};

// How far a verification has got: files read, and their stored bytes.
struct DatVerifyProgress {
    std::uint64_t files_done = 0;
    std::uint64_t bytes_done = 0;
};

struct DatVerifyOptions {
    unsigned threads = 0;  // threads that walk and read, the caller's among them; 0: one per core
    // The first faults in the order told are kept, and after them each fault that names a file none of
    // them names, so that every damaged file is named; the rest are only counted.
    std::size_t faults_kept = 1000;
    // Compressed files inflated to the length they claim; false: only their chains followed, for a caller
    // that inflates them itself (extraction).
    bool inflate = true;
    // Called now and then, from the calling thread only, and once at the end. Initialised, so that a
    // caller's designated initialisers may leave it out.
    std::function<void(const DatVerifyProgress&)> progress = {};  // NOLINT(readability-redundant-member-init)
};

struct DatVerification {
    std::uint64_t files = 0;          // entries the directory gave, each file read
    std::uint64_t bytes = 0;          // their stored bytes
    std::uint64_t damaged_files = 0;  // files that a fault of damage names
    std::uint64_t damage = 0;         // faults of each kind found, kept or not
    std::uint64_t warnings = 0;
    std::vector<DatFault> faults;  // those kept: the archive's own first, then the files' in id order
    std::uint64_t faults_not_kept = 0;

    bool sound() const { return damage == 0; }
};

// Every fault of an open archive: the file against its header (longer than the header says: a warning);
// the directory, whose damaged parts are passed over and the rest walked; every file's chain, and a
// compressed file inflated to the length it claims; the iteration record, decoded in full; the free list
// (a loop, a block on it not marked free); every block claimed by one record at most, each pair of records
// that claim the same blocks one fault naming both and the first such block (two files, a file and a
// directory node, a file and the free list); and blocks that no record claims (space lost: a warning), as
// a free count other than the header's. Memory: two bits per block, a file being read on each thread, and
// what the faults take. Io (not_enough_memory) when that cannot be had; the error of the archive cut short
// while it is read.
std::expected<DatVerification, DatError> verify(const DatArchive& archive, const DatVerifyOptions& options = {});

}  // namespace fernhollow
