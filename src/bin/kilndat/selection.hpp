// Which files of an archive a command line means: ids ("0x06001234"), ranges of ids
// ("0x06000000-0x06FFFFFF") and type names ("Texture", in any case). No text at all means every file.
#pragma once

#include "bin/kilndat/layer.hpp"

#include <fernhollow-tools/dat_types.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kilndat {

struct IdRange {
    std::uint32_t first, last;  // both included

    friend bool operator==(const IdRange&, const IdRange&) = default;
};

struct Selection {
    std::vector<IdRange> ranges;  // an id alone is a range of one
    std::vector<fernhollow::DatFileType> types;

    bool everything() const { return ranges.empty() && types.empty(); }
    // Whether the file with this id, in an archive of this kind, is selected.
    bool selects(fernhollow::DatKind kind, std::uint32_t id) const;

    friend bool operator==(const Selection&, const Selection&) = default;
};

// A text that is no id, range or type name: what it is, the type name it may have meant, and a tip where
// one helps (how ids are written, what differs from the type meant).
struct SelectionError {
    std::string given;
    std::string reason;
    std::optional<std::string> suggestion;
    std::optional<std::string> tip = {};  // NOLINT(readability-redundant-member-init): most errors give none

    friend bool operator==(const SelectionError&, const SelectionError&) = default;
};

std::expected<Selection, SelectionError> parse_selection(std::span<const std::string> texts);

}  // namespace kilndat
