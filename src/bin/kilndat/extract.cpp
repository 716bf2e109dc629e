// kilndat extract: the selected files' contents, inflated, each written whole to DIR/<Type>/<id>.bin (with
// --decode, textures and sounds as pictures and sound files), or one file's bytes to standard output.
#include "bin/kilndat/archives.hpp"
#include "bin/kilndat/decoded_file.hpp"
#include "bin/kilndat/help_texts.hpp"
#include "bin/kilndat/output.hpp"
#include "bin/kilndat/side_by_side.hpp"
#include "bin/kilndat/subcommands.hpp"
#include "cli/messages.hpp"
#include "cli/platform.hpp"
#include "tools/counted.hpp"
#include "tools/escape.hpp"
#include "tools/hex.hpp"
#include "tools/path_text.hpp"

#include <fernhollow-tools/dat_types.hpp>
#include <fernhollow-tools/dat_verify.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kilndat {
namespace {

namespace fs = std::filesystem;
using fernhollow::cli::StyledText;
using fernhollow::cli::TextStyle;
using fernhollow::cli::platform::Folder;

// Why a file is not written decoded: its record damaged, its palette missing or unreadable, or its picture
// too large for a PNG file.
StyledText not_decoded(const std::string& archive, std::uint32_t id, const DecodeFault& fault)
{
    if (const auto* error = std::get_if<fernhollow::DatError>(&fault)) {
        return sentence_about_file(archive, id, "extracted", *error);
    }
    auto said = file_subject(archive, id).append(" is not extracted: ");
    if (const auto* picture = std::get_if<NoPngFile>(&fault)) {
        return said.append("its picture of " + std::to_string(picture->width) + " x " +
                           std::to_string(picture->height) + " pixels cannot be written as a PNG file");
    }
    const auto& palette = std::get<PaletteFault>(fault);
    said.append("its palette " + fernhollow::hex_id(palette.palette_id));
    if (palette.archive) {
        return said.append(" cannot be used: ").append(sentence_about_archive(*palette.archive, palette.error));
    }
    return said.append(" is in none of the archives given\n\n  tip: give the archive that holds it with --with "
                       "ARCHIVE: the portal archive, for a high-resolution archive's textures");
}

StyledText path_text(const fs::path& path)
{
    return StyledText{}.append(TextStyle::Offending, fernhollow::quoted_text(fernhollow::path_to_utf8(path)));
}

// The entries the selection names, in id order, the directory walked past its damage; nullopt once
// standard error has been told that the archive holds none of them. `damaged` is set where a fault of the
// directory was told: a node that may have held selected files, or a selected file's entry.
std::optional<std::vector<fernhollow::DatEntry>> selected(const fernhollow::DatArchive& archive,
                                                          const std::string& path, const Selection& selection,
                                                          std::size_t most, bool& damaged)
{
    const auto kind = fernhollow::kind_of(archive.header());
    std::vector<fernhollow::DatEntry> entries;
    const auto walk = archive.for_each_entry(
        [&](const fernhollow::DatEntry& entry) {
            if (entries.size() < most && selection.selects(kind, entry.id)) entries.push_back(entry);
        },
        [&](const fernhollow::DatDirectoryFault& fault) {
            if (fault.file_id && !selection.selects(kind, *fault.file_id)) return;
            tell_error(sentence_about_archive(path, fault.error));
            damaged = true;
        });
    if (!walk) {
        tell_error(sentence_about_archive(path, walk.error()));
        return std::nullopt;
    }
    if (entries.empty() && !damaged) {
        tell_error(holds_nothing_selected(path, selection, kind));
        return std::nullopt;
    }
    return entries;
}

// The first fault of each file whose chain is broken or shares a block with another record.
using DamagedFiles = std::unordered_map<std::uint32_t, std::string>;

// For each file whose chain is broken or shares a block with another record's, the first fault that names
// it: verification's claims, two bits a block, without inflating what extraction inflates itself.
std::optional<DamagedFiles> damaged_files(const fernhollow::DatArchive& archive, const std::string& path)
{
    const auto verification = fernhollow::verify(archive, {.faults_kept = 0, .inflate = false});
    if (!verification) {
        tell_error(sentence_about_archive(path, verification.error()));
        return std::nullopt;
    }
    DamagedFiles damaged;
    for (const auto& fault : verification->faults) {
        if (fault.kind != fernhollow::DatFaultKind::Damage) continue;
        for (const auto& file : {fault.file_id, fault.other_file_id}) {
            if (file) damaged.try_emplace(*file, fault.what);
        }
    }
    return damaged;
}

// Where files are written: DIR and the type folders in it, each made and opened the first time a file is
// written there, so that an extraction that writes nothing makes no folder.
class Destination {
public:
    explicit Destination(fs::path top) : path_(std::move(top)) {}

    // The type's folder, made and opened the first time; nullptr once standard error has been told why
    // it cannot be, which ends the extraction.
    const Folder* folder_for(std::string_view type)
    {
        const auto found = types_.find(type);
        if (found != types_.end()) return &found->second;
        if (!top_) {
            auto top = Folder::open(path_);
            if (!top) {
                tell_error(
                    path_text(path_).append(" cannot be made: " + fernhollow::escape_text(top.error().message())));
                return nullptr;
            }
            top_.emplace(std::move(*top));
        }
        auto folder = top_->folder(type);
        if (!folder) {
            const auto path = top_->path_of(type);
            if (folder.error() == std::errc::too_many_symbolic_link_levels) {
                tell_error(path_text(path).append(" is a symbolic link; nothing is written through a link below "
                                                  "the folder given to --to"));
            } else {
                tell_error(
                    path_text(path).append(" cannot be made: " + fernhollow::escape_text(folder.error().message())));
            }
            return nullptr;
        }
        return &types_.emplace(type, std::move(*folder)).first->second;
    }

private:
    fs::path path_;
    std::optional<Folder> top_;
    std::map<std::string_view, Folder> types_;
};

enum class Written { Yes, No, Stop };

// What standard error is told instead of a file.
struct NotPrepared {
    StyledText said;
    bool ends = false;  // the archive cut short, or memory refused: no file after it would fare better
};

// A selected file made ready to write, on any thread: its bytes as they are written (with --decode, as a
// picture or a sound file), or why it is not written.
using Prepared = std::variant<DecodedFile, NotPrepared>;

Prepared prepare(const fernhollow::DatArchive& archive, const CommandLine& args, const DamagedFiles& crossed,
                 const fernhollow::DatEntry& entry, PaletteShelf* palettes)
{
    try {
        if (const auto fault = crossed.find(entry.id); fault != crossed.end()) {
            return NotPrepared{sentence_about_file(args.archive, entry.id, "extracted",
                                                   fernhollow::DatError::Corruption{fault->second})};
        }
        auto contents = archive.read(entry);
        if (!contents) {
            return NotPrepared{sentence_about_file(args.archive, entry.id, "extracted", contents.error()),
                               std::holds_alternative<fernhollow::DatError::Io>(contents.error().value)};
        }
        if (palettes == nullptr) return DecodedFile{"bin", std::move(*contents)};
        const auto type = fernhollow::type_of(fernhollow::kind_of(archive.header()), entry.id);
        auto decoded = decode_file(type, entry.id, std::move(*contents), *palettes);
        if (!decoded) return NotPrepared{not_decoded(args.archive, entry.id, decoded.error())};
        return std::move(*decoded);
    } catch (const std::bad_alloc&) {
        return NotPrepared{StyledText{}.append("not enough memory to extract file " + fernhollow::hex_id(entry.id)),
                           true};
    }
}

// One prepared file written; No or Stop once standard error has been told why it was not: Stop where
// nothing more can be written (the archive cut short, a folder that cannot be made or written into).
Written write_prepared(const CommandLine& args, Destination& destination, fernhollow::DatFileType type,
                       std::uint32_t id, const Prepared& prepared)
{
    if (const auto* fault = std::get_if<NotPrepared>(&prepared)) {
        tell_error(fault->said);
        return fault->ends ? Written::Stop : Written::No;
    }
    const auto& file = std::get<DecodedFile>(prepared);
    // Named from the type and the id alone: nothing in the archive steers where a file goes.
    const auto name = fernhollow::hex_id(id) + "." + std::string{file.extension};
    const auto* folder = destination.folder_for(fernhollow::type_name(type));
    if (folder == nullptr) return Written::Stop;
    const auto error = folder->write_file_whole(name, file.bytes, args.force);
    if (!error) return Written::Yes;
    if (const auto refused = not_written_over(folder->path_of(name), error)) {
        tell_error(*refused);
        return Written::No;
    }
    tell_error(StyledText{}
                   .append("cannot write into ")
                   .append(path_text(folder->path()))
                   .append(": " + fernhollow::escape_text(error.message())));
    return Written::Stop;
}

// The stored bytes a batch may take: its files are held as they are written, and a core's share of a batch
// may be one large file after another, so the count of files alone bounds nothing.
constexpr std::uint64_t batch_stored_bytes = 64U << 20U;

// How many files from `first` on make the next batch: up to `most`, their stored bytes up to
// batch_stored_bytes, and always the first.
std::size_t batch_from(const std::vector<fernhollow::DatEntry>& entries, std::size_t first, std::size_t most)
{
    std::size_t count = 0;
    std::uint64_t stored = 0;
    while (first + count < entries.size() && count < most) {
        stored += entries[first + count].size;
        if (count > 0 && stored > batch_stored_bytes) break;
        ++count;
    }
    return count;
}

int to_folder(const fernhollow::DatArchive& archive, const CommandLine& args, const Selection& selection,
              PaletteShelf* palettes)
{
    bool damaged = false;
    const auto entries = selected(archive, args.archive, selection, SIZE_MAX, damaged);
    if (!entries) return code(ExitStatus::Failed);
    const auto crossed = damaged_files(archive, args.archive);
    if (!crossed) return code(ExitStatus::Failed);
    Destination destination{fernhollow::path_from_utf8(args.to)};
    const auto kind = fernhollow::kind_of(archive.header());
    std::size_t written = 0;
    // Files are read and decoded on every core a batch at a time, then written and told of in id order:
    // memory holds a batch, whatever the number of files.
    const std::size_t batch = 16 * threads_side_by_side();
    std::vector<Prepared> ready;
    for (std::size_t first = 0, in_batch = 0; first < entries->size(); first += in_batch) {
        in_batch = batch_from(*entries, first, batch);
        ready.assign(in_batch, Prepared{});
        side_by_side(in_batch, [&](std::size_t i) {
            ready[i] = prepare(archive, args, *crossed, (*entries)[first + i], palettes);
        });
        for (std::size_t i = 0; i < in_batch; ++i) {
            const auto id = (*entries)[first + i].id;
            const auto outcome = write_prepared(args, destination, fernhollow::type_of(kind, id), id, ready[i]);
            if (outcome == Written::Stop) return code(ExitStatus::Failed);
            if (outcome == Written::Yes) ++written;
            damaged = damaged || outcome == Written::No;
        }
    }
    const auto said =
        fernhollow::counted(written, "file", "files") + " extracted to " + fernhollow::quoted_text(args.to) + "\n";
    const bool shown = fernhollow::cli::print(StyledText{}.append(said));
    return code(!damaged && shown ? ExitStatus::Done : ExitStatus::Failed);
}

int to_output(const fernhollow::DatArchive& archive, const CommandLine& args, const Selection& selection,
              PaletteShelf* palettes)
{
    bool damaged = false;
    const auto entries = selected(archive, args.archive, selection, 2, damaged);
    if (!entries) return code(ExitStatus::Failed);
    if (entries->size() > 1) {
        fernhollow::cli::tell(fernhollow::cli::rejection(
            StyledText{}.append("--stdout writes one file, and the selection names more than one")));
        return code(ExitStatus::Rejected);
    }
    if (entries->empty()) return code(ExitStatus::Failed);  // its entry is damaged, and standard error told so
    const auto& entry = entries->front();
    const auto crossed = damaged_files(archive, args.archive);
    if (!crossed) return code(ExitStatus::Failed);
    const auto prepared = prepare(archive, args, *crossed, entry, palettes);
    if (const auto* fault = std::get_if<NotPrepared>(&prepared)) {
        tell_error(fault->said);
        return code(ExitStatus::Failed);
    }
    const auto& file = std::get<DecodedFile>(prepared);
    const std::string_view bytes{reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()};
    const bool put = fernhollow::cli::put(bytes);
    return code(put && !damaged ? ExitStatus::Done : ExitStatus::Failed);
}

}  // namespace

int run_extract(const CommandLine& args)
{
    const auto opened = open_selected(args.archive, args.selection);
    if (!opened) return opened.error();
    // The archives of palettes, all opened before anything is written.
    std::vector<fernhollow::DatArchive> with;
    for (const auto& path : args.with) {
        auto archive = open_archive(path);
        if (!archive) return code(ExitStatus::Failed);
        with.push_back(std::move(*archive));
    }
    std::vector<PaletteArchive> shelved{{args.archive, &opened->archive}};
    for (std::size_t i = 0; i < with.size(); ++i) shelved.push_back({args.with[i], &with[i]});
    PaletteShelf shelf{std::move(shelved)};
    auto* palettes = args.decode ? &shelf : nullptr;
    return args.to_stdout ? to_output(opened->archive, args, opened->selection, palettes)
                          : to_folder(opened->archive, args, opened->selection, palettes);
}

}  // namespace kilndat
