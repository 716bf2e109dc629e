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
// (its date, its iteration) is alike. Contents are compared as the chains are followed, several side by
// side on every core; `visit` is called in id order on the calling thread all the same. Nothing is
// gathered: the memory is a batch of the merge's steps of a fixed length, whatever the archives hold.
// The first fault of either archive (its walk, a file's chain) ends the comparison.
std::expected<DatComparison, DatCompareError> compare(const DatArchive& first, const DatArchive& second,
                                                      const std::function<void(const DatDifference&)>& visit);

}  // namespace fernhollow
