// kilndat info: what each archive is.
#include "bin/kilndat/archives.hpp"
#include "bin/kilndat/help_texts.hpp"
#include "bin/kilndat/output.hpp"
#include "bin/kilndat/subcommands.hpp"
#include "cli/messages.hpp"
#include "tools/counted.hpp"
#include "tools/escape.hpp"
#include "tools/hex.hpp"
#include "tools/path_text.hpp"

#include <fernhollow-tools/dat_types.hpp>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kilndat {
namespace {

// Between the ends of a run of iterations: a hyphen, which every terminal shows, whatever its character set.
constexpr std::string_view run_dash = "-";

// Runs 1 to 5, 7 to 7 and 9 to 12 become "1-5, 7 and 9-12": a run of one number is shown once, and
// "and" stands only before the last. No runs give an empty text, which is why the missing ones are
// checked before they are told.
std::string runs_text(const std::vector<fernhollow::DatIterationRun>& runs)
{
    std::string text;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (i > 0) text += i + 1 == runs.size() ? " and " : ", ";
        text += std::to_string(runs[i].first);
        if (runs[i].last != runs[i].first) text += std::string{run_dash} + std::to_string(runs[i].last);
    }
    return text;
}

// "iteration 2072, complete" or "iteration 2010: 1-2000 and 2063-2072 applied, 2001-2062 missing", and its
// place against the last retail iteration of its kind.
std::string iteration_text(const fernhollow::DatIteration& iteration, fernhollow::DatKind kind)
{
    std::string text = "iteration " + std::to_string(iteration.number);
    if (iteration.complete) {
        text += ", complete";
    } else {
        const auto coverage = fernhollow::coverage_of(iteration);
        text += ": " + runs_text(coverage.applied) + " applied";
        if (!coverage.missing.empty()) text += ", " + runs_text(coverage.missing) + " missing";
    }
    // Nothing comes back where no last retail iteration is known for the kind; the text then ends
    // without a comparison.
    const auto last = fernhollow::last_retail_iteration(kind);
    if (!last) return text;
    if (iteration.number == *last) return text + "; the last retail iteration";
    if (iteration.number < *last) {
        // The test above keeps this difference from wrapping below zero: 2010 against a last
        // iteration of 2072 gives "62 behind".
        return text + "; " + std::to_string(*last - iteration.number) + " behind the last retail iteration, " +
               std::to_string(*last);
    }
    return text + "; past the last retail iteration, " + std::to_string(*last);
}

// The sixteen bytes run together in the order they are stored, with no separators between them.
std::string build_text(const std::array<std::uint8_t, 16>& id)
{
    std::string text;
    for (const auto byte : id) text += fernhollow::hex_byte(byte);
    return text;
}

// The sums for one file type. The zeros matter: the map in describe() makes an entry the first
// time a type is met and adds to it at once.
struct TypeCount {
    std::uint64_t files = 0;
    // Sizes as the directory entries give them, so a compressed file counts with its stored size,
    // not its inflated one.
    std::uint64_t bytes = 0;
};

// Writes one archive's description to `out` and its faults to standard error; true only if the
// archive opened and no fault was met. Faults are gathered on the way and told after the
// description, so damage in one place does not keep the rest from being shown.
bool describe(const std::string& path, Output& out)
{
    const auto archive = open_archive(path);
    if (!archive) return false;
    const auto& header = archive->header();
    const auto kind = fernhollow::kind_of(header);
    std::map<fernhollow::DatFileType, TypeCount> types;
    std::uint64_t files = 0;
    std::vector<fernhollow::DatError> faults;  // the directory's, each passed over
    // The first callback takes each entry, the second each damaged part of the directory that the
    // walk passes over. An error that the walk itself returns is a third case, added to the faults
    // further down.
    const auto walk = archive->for_each_entry(
        [&](const fernhollow::DatEntry& entry) {
            ++files;
            auto& count = types[fernhollow::type_of(kind, entry.id)];
            ++count.files;
            count.bytes += entry.size;
        },
        [&](const fernhollow::DatDirectoryFault& fault) { faults.push_back(fault.error); });
    // With an error code file_size() does not throw. A length that cannot be had is shown as
    // "unknown" and is not counted as a fault.
    std::error_code unknown;
    const auto held = std::filesystem::file_size(fernhollow::path_from_utf8(path), unknown);
    out << fernhollow::escape_text(path) << "\n"
        << "  kind: " << fernhollow::kind_name(kind) << " (data set " << std::to_string(header.data_set) << ", subset "
        << fernhollow::hex(header.subset) << ")\n"
        << "  block size: " << std::to_string(header.block_size) << "\n"
        << "  length: " << (unknown ? std::string{"unknown"} : std::to_string(held) + " bytes") << "; its header says "
        << std::to_string(header.file_size) << "\n"
        << "  files: " << std::to_string(files)
        << (faults.empty() ? std::string{}
                           : ", and the directory is damaged where it could not be read (" +
                                 fernhollow::counted(faults.size(), "fault", "faults") + ")")
        << "\n"
        << "  free blocks: " << std::to_string(header.free_count) << "\n"
        << "  build: " << build_text(header.build_id) << "\n";
    // From here on the walk's own error counts like the faults passed over: it is told with them,
    // it makes the result false, and the iteration's error can be compared with it.
    if (!walk) faults.push_back(walk.error());
    const auto iteration = archive->iteration();
    if (iteration) {
        out << "  " << iteration_text(*iteration, kind) << "\n";
    } else if (iteration.error() ==
               fernhollow::DatError{fernhollow::DatError::NotFound{fernhollow::iteration_record_id}}) {
        // Not a fault: only a NotFound for this very record comes here, and `faults` is left as it
        // is.
        out << "  no iteration record\n";
    } else {
        out << "  iteration: the record cannot be read\n";
        // Told once, where the walk came to the same fault.
        if (std::ranges::find(faults, iteration.error()) == faults.end()) faults.push_back(iteration.error());
    }
    out << "  files by type:\n";
    // The map is ordered by the type's enum value, and that is the order of the lines; a type with
    // no files has no entry and no line.
    for (const auto& [type, count] : types) {
        out << "    " << padded(std::string{fernhollow::type_name(type)}, 24, false)
            << padded(std::to_string(count.files), 8, true) << (count.files == 1 ? " file " : " files")
            << padded(std::to_string(count.bytes), 14, true) << " bytes\n";
    }
    // Standard output is flushed before the faults go to standard error, so that on a terminal
    // showing both, each archive's messages follow its own description.
    out.flush();
    for (const auto& fault : faults)
        fernhollow::cli::tell(fernhollow::cli::error_line(sentence_about_archive(path, fault)));
    return faults.empty();
}

}  // namespace

int run_info(const CommandLine& args)
{
    Output out;
    bool all_read = true;
    for (std::size_t i = 0; i < args.archives.size(); ++i) {
        if (i > 0) out << "\n";
        // describe() stands left of && so that it runs for every archive. The other way round, the
        // first one with a fault would keep the rest from being described.
        all_read = describe(args.archives[i], out) && all_read;
    }
    // Finished whether or not the archives were read well; output that could not be written gives
    // Failed even when they all were.
    const bool written = out.finish();
    return code(all_read && written ? ExitStatus::Done : ExitStatus::Failed);
}

}  // namespace kilndat
