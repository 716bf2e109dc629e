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

    friend bool operator==(const DatFault&, const DatFault&) = default;
};

// How far a verification has got: files read, and their stored bytes.
struct DatVerifyProgress {
    std::uint64_t files_done = 0;
    std::uint64_t bytes_done = 0;
};

struct DatVerifyOptions {
    unsigned threads = 0;            // files read side by side; 0: one thread per core
    std::size_t faults_kept = 1000;  // the first faults in the order told are kept, the rest only counted
    // Called now and then, from the calling thread only, and once at the end. Initialised, so that a
    // caller's designated initialisers may leave it out.
    std::function<void(const DatVerifyProgress&)> progress = {};  // NOLINT(readability-redundant-member-init)
};

struct DatVerification {
    std::uint64_t files = 0;   // entries the directory gave, each file read
    std::uint64_t bytes = 0;   // their stored bytes
    std::uint64_t damage = 0;  // faults of each kind found, kept or not
    std::uint64_t warnings = 0;
    std::vector<DatFault> faults;  // those kept: the archive's own first, then the files' in id order
    std::uint64_t faults_not_kept = 0;

    bool sound() const { return damage == 0; }
};

// Every fault of an open archive: the file against its header (longer than the header says: a warning);
// the directory, whose damaged parts are passed over and the rest walked; every file's chain, and a
// compressed file inflated to the length it claims; the free list (a loop, a block on it not marked
// free); every block claimed by one record at most, each pair that claims one named (two files, a file
// and a directory node, a file and the free list); and blocks that no record claims (space lost: a
// warning), as a free count other than the header's. Memory: one bit per block, the faults kept, and a
// file being read on each thread. Io (not_enough_memory) when even that cannot be had.
std::expected<DatVerification, DatError> verify(const DatArchive& archive, const DatVerifyOptions& options = {});

}  // namespace fernhollow
