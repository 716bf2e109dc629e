// Two DAT archives compared file by file. C++23.
#pragma once

#include <fernhollow-tools/dat.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>

namespace fernhollow {

enum class DatDifferenceKind {
    OnlyInFirst,
    OnlyInSecond,
    Changed,  // in both, with other stored bytes, or compressed in one and not the other
};

// A file the two archives do not hold alike, with its entry in each archive that holds it.
struct DatDifference {
    DatDifferenceKind kind;
    std::optional<DatEntry> first, second;

    std::uint32_t id() const
    {
        if (first) return first->id;
        return second ? second->id : 0;
    }
    friend bool operator==(const DatDifference&, const DatDifference&) = default;
};

struct DatComparison {
    std::uint64_t first_files = 0, second_files = 0;
    std::uint64_t alike = 0;        // files in both with the same stored bytes
    std::uint64_t differences = 0;  // each handed to the caller

    bool same() const { return differences == 0; }
};

// A fault that stops a comparison, and which archive it is in: 0 the first, 1 the second.
struct DatCompareError {
    std::size_t archive;
    DatError error;

    friend bool operator==(const DatCompareError&, const DatCompareError&) = default;
};

// The two directories merged in id order, each difference handed to `visit` as it is found. Files in
// both are compared by their stored bytes, not by their sizes or dates: a file whose entry alone differs
// (its date, its iteration) is alike. Every file of either archive is read, whatever is found of it, so
// that a comparison never calls a file it cannot read "changed": a broken chain, or a compressed file that
// does not inflate to the length it claims, is a fault (also where the two files' sizes differ, or one
// archive alone holds it). The first fault in id order of either archive (its walk, a file) ends the
// comparison, and nothing after it is handed to `visit`. Files are read as their chains are followed,
// several side by side on every core; `visit` is called in id order on the calling thread all the same.
// Nothing is gathered: the memory is a batch of the merge's steps of a fixed length, and the stored bytes
// of the compressed files being read, whatever the archives hold.
std::expected<DatComparison, DatCompareError> compare(const DatArchive& first, const DatArchive& second,
                                                      const std::function<void(const DatDifference&)>& visit);

}  // namespace fernhollow
