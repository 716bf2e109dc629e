// Each selected file of an archive, for list, show, extract and map alike: the directory walked past its
// damage, the selection applied, each file read (where it is to be) and made ready on every CPU within a
// budget of memory, then finished on the calling thread in id order (a line printed, a file written, a
// landblock drawn); what could not be done told in its turn, and the pass ended where the archive can no
// longer be read. Each subcommand gives only its own steps.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "bin/kilndat/memory_budget.hpp"
#include "bin/kilndat/output.hpp"
#include "bin/kilndat/selection.hpp"
#include "cli/styled_text.hpp"

#include <fernhollow-tools/dat.hpp>
#include <fernhollow-tools/dat_types.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kilndat {

// What is told instead of a file's step: why it was passed over, and whether nothing after it can fare
// better (the archive cut short while it was read).
struct PassedOver {
    fernhollow::cli::StyledText said;
    bool ends = false;
};

// What a subcommand asks of the pass over its files.
struct PassOver {
    const fernhollow::DatArchive& archive;
    const std::string& path;  // as the command line gave it
    const Selection& selection;
    std::string_view participle;  // "shown", "drawn", "extracted": what a file was not
    // Files of other types passed over, unsaid. (Each `= {}` lets a designated initializer leave it out.)
    std::optional<fernhollow::DatFileType> only = {};  // NOLINT(readability-redundant-member-init)
    bool reads = true;                                 // each file's contents read before its step
    bool nothing_selected_is_fault = true;             // an archive that holds no file selected is told so
    std::size_t threads = 0;                           // 0: one a usable CPU
    Output* out = nullptr;                             // flushed before anything is told
    MemoryBudget* budget = nullptr;                    // none: one of its own, of files_in_hand_bytes
    // What the reading and the step of a file may take at most, known before it is read; the file's
    // contents' length where none is given.
    // NOLINTNEXTLINE(readability-redundant-member-init)
    std::function<std::uint64_t(const fernhollow::DatEntry&, std::uint64_t contents)> cost = {};
    // What passes a file over before it is read, where anything does.
    // NOLINTNEXTLINE(readability-redundant-member-init)
    std::function<std::optional<PassedOver>(const fernhollow::DatEntry&)> unread = {};
};

// A selected file, as its step gets it.
struct SelectedFile {
    fernhollow::DatEntry entry;
    fernhollow::DatFileType type;
    std::vector<std::byte> contents;  // inflated, where the pass reads
};

enum class Finished {
    Done,         // printed, written, drawn
    NothingDone,  // nothing to do for it, and nothing wrong (an empty landblock: no land to draw)
    PassedOver,   // told why not, by the step itself
    Stop,         // told why nothing more can be done
};

// What finishing a file does, on the calling thread, in id order: printing, writing, drawing what its
// preparation made, which it holds.
using Finish = std::function<Finished()>;

// A subcommand's step for one file, on any thread: the file prepared (read, decoded, its memory within the
// cost said), and what finishing it does; or why it is passed over.
using Prepare = std::function<std::expected<Finish, PassedOver>(SelectedFile& file)>;

// How a pass ended.
struct PassEnd {
    std::size_t selected = 0;    // files selected and taken in hand
    std::size_t done = 0;        // finished as Done
    bool faults = false;         // something was told: a file passed over, a part of the directory damaged
    bool ended = false;          // the pass stopped early, told why
    bool none_selected = false;  // told that the archive holds no file the selection names
};

// The pass: each selected file prepared (on every usable CPU, unless `pass.threads` says otherwise) and
// finished in id order.
PassEnd each_selected_file(const PassOver& pass, const Prepare& prepare);

// Told on standard error, what was printed before it written out first.
void tell_of_pass(const PassOver& pass, const fernhollow::cli::StyledText& said);

}  // namespace kilndat
