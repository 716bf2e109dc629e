// kilndat extract: the selected files' contents, inflated, each written whole to DIR/<Type>/<id>.bin (with
// --decode, textures and sounds as pictures and sound files), or one file's bytes to standard output.
#include "bin/kilndat/archives.hpp"
#include "bin/kilndat/damaged_chains.hpp"
#include "bin/kilndat/decoding.hpp"
#include "bin/kilndat/each_file.hpp"
#include "bin/kilndat/help_texts.hpp"
#include "bin/kilndat/output.hpp"
#include "bin/kilndat/palettes.hpp"
#include "bin/kilndat/subcommands.hpp"
#include "cli/messages.hpp"
#include "cli/platform.hpp"
#include "tools/counted.hpp"
#include "tools/escape.hpp"
#include "tools/hex.hpp"
#include "tools/path_text.hpp"

#include <fernhollow-tools/dat_types.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

namespace kilndat {
namespace {

namespace fs = std::filesystem;
using fernhollow::cli::StyledText;
using fernhollow::cli::TextStyle;
using fernhollow::cli::platform::Folder;

StyledText path_text(const fs::path& path)
{
    return StyledText{}.append(TextStyle::Offending, fernhollow::quoted_text(fernhollow::path_to_utf8(path)));
}

// Why a texture's palette cannot be had, said of the texture.
StyledText palette_not_had(StyledText said, const PaletteFault& palette)
{
    const auto id = fernhollow::hex_id(palette.palette_id);
    switch (palette.why) {
    case PaletteFault::Why::NotAPalette:
        return said.append("its palette " + id + " is not a palette: a palette's id is 0x04000000 to 0x0400FFFF");
    case PaletteFault::Why::Missing:
        return said.append("its palette " + id +
                           " is in none of the archives given\n\n  tip: give the archive that holds it with --with "
                           "ARCHIVE: the portal archive, for a high-resolution archive's textures");
    case PaletteFault::Why::Unusable:
        said.append("its palette " + id + " cannot be used");
        if (const auto& error = palette.error) {
            said.append(": ").append(sentence_about_archive(palette.archive.value_or(""), *error));
        }
        return said;
    case PaletteFault::Why::NoMemory: break;
    }
    return said.append("there is not enough memory for its palette " + id);
}

// A record a model needs that could not be had, said once for every model that needs it; with a tip the
// first time one is missing (`tipped` says whether it has been).
StyledText need_not_had(const std::string& archive, std::uint32_t model, const NeedFault& need, bool& tipped)
{
    auto said = file_subject(archive, model)
                    .append(" needs " + std::string{fernhollow::type_name(need.type)} + " " +
                            fernhollow::hex_id(need.id) + ", which ");
    const bool missing = need.unfit.empty() && need.source.why == SourceFault::Why::Missing;
    if (!need.unfit.empty()) {
        said.append(fernhollow::escape_text(need.unfit));
    } else if (missing) {
        said.append("is in none of the archives given");
    } else if (const auto& error = need.source.error; need.source.why == SourceFault::Why::Unusable && error) {
        said.append("cannot be used (")
            .append(sentence_about_archive(need.source.archive.value_or(""), *error))
            .append(")");
    } else {
        said.append("there was not enough memory to read");
    }
    said.append(": it and every other model that needs it are written without it");
    if (missing && !tipped) {
        said.append(std::string{"\n\n  tip: give the archive that holds it with --with ARCHIVE: the portal archive"} +
                    (need.type == fernhollow::DatFileType::Texture ? ", or the high-resolution one" : ""));
        tipped = true;
    }
    return said;
}

// Why a file is not written decoded: its record damaged (or memory for it refused), its palette not to be
// had, or its picture no PNG file.
StyledText not_decoded(const std::string& archive, std::uint32_t id, const DecodeFault& fault)
{
    if (const auto* file = std::get_if<fernhollow::DatFileFault>(&fault)) {
        return sentence_about_file(archive, "extracted", *file);
    }
    auto said = file_subject(archive, id).append(" is not extracted: ");
    if (const auto* palette = std::get_if<PaletteFault>(&fault)) return palette_not_had(said, *palette);
    if (const auto* model = std::get_if<ModelTooLarge>(&fault)) return said.append("its model " + model->would_be);
    const auto& picture = std::get<NoPngFile>(fault);
    if (picture.why == PngFault::NoMemory) {
        return said.append("there is not enough memory to write its picture of " + std::to_string(picture.width) +
                           " x " + std::to_string(picture.height) + " pixels");
    }
    return said.append("its picture of " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                       " pixels cannot be written as a PNG file");
}

// Where files are written: DIR and the type folders in it, each made and opened the first time a file is
// written there; and, once the extraction is done, a folder it made and wrote nothing into removed again,
// so that a run that writes nothing leaves no folder.
class Destination {
public:
    explicit Destination(fs::path top) : path_(std::move(top)) {}
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;
    ~Destination()
    {
        for (auto& [type, held] : types_) {
            // A type folder is opened in the top one: where there is one, there is a top.
            if (held.written || !held.folder || held.folder->made().empty() || !top_) continue;
            held.folder.reset();  // closed before it is removed: Windows removes no folder held open
            top_->remove_empty(type);
        }
        if (!top_ || written_ || top_->made().empty()) return;
        const auto made = top_->made();
        top_.reset();
        Folder::remove_empty_made(made);
    }

    // The type's folder, made and opened the first time; nullptr once standard error has been told why
    // it cannot be, which ends the extraction.
    const Folder* folder_for(std::string_view type)
    {
        const auto found = types_.find(type);
        if (found != types_.end()) {
            const auto& folder = found->second.folder;
            return folder ? &*folder : nullptr;
        }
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
        auto& held = types_.emplace(type, Held{std::move(*folder)}).first->second.folder;
        return held ? &*held : nullptr;
    }

    // A file written into the type's folder: the folder stays.
    void wrote(std::string_view type)
    {
        types_.at(type).written = true;
        written_ = true;
    }

private:
    struct Held {
        std::optional<Folder> folder;
        bool written = false;
    };
    fs::path path_;
    std::optional<Folder> top_;
    std::map<std::string_view, Held> types_;
    bool written_ = false;
};

// One file written; told why not otherwise: Stop where nothing more can be written (a folder that cannot be
// made or written into).
Finished write_file(const CommandLine& args, Destination& destination, fernhollow::DatFileType type, std::uint32_t id,
                    const DecodedFile& file)
{
    // Named from the type and the id alone: nothing in the archive steers where a file goes.
    const auto name = fernhollow::hex_id(id) + "." + std::string{file.extension};
    const auto type_name = fernhollow::type_name(type);
    const auto* folder = destination.folder_for(type_name);
    if (folder == nullptr) return Finished::Stop;
    const auto error = folder->write_file_whole(name, file.bytes, args.force);
    if (!error) {
        destination.wrote(type_name);
        return Finished::Done;
    }
    if (const auto refused = not_written_over(folder->path_of(name), error)) {
        tell_error(*refused);
        return Finished::PassedOver;
    }
    tell_error(StyledText{}
                   .append("cannot write into ")
                   .append(path_text(folder->path()))
                   .append(": " + fernhollow::escape_text(error.message())));
    return Finished::Stop;
}

// What extraction needs beside its command line: the chains it passes over, what decoding looks up, the
// budget; and, on the calling thread, the records models need that have been said to be missing.
struct Extraction {
    const CommandLine& args;
    const fernhollow::DatArchive& archive;
    const DamagedChains& damaged;
    Decoders* decoders;  // with --decode
    MemoryBudget& budget;
    // NOLINTNEXTLINE(readability-redundant-member-init): left out where the extraction is made
    std::set<std::pair<fernhollow::DatFileType, std::uint32_t>> needs_said = {};
    bool tipped = false;
};

// A file as it is written, held until it is: what it takes counted in the budget, since a model's file is
// larger than what its cost said before it was read (its parts and pictures are other records').
struct HeldFile {
    DecodedFile file;
    MemoryBudget& budget;
    HeldFile(DecodedFile decoded, MemoryBudget& held_in) : file(std::move(decoded)), budget(held_in)
    {
        budget.take(file.bytes.size());
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile() { budget.give_back(file.bytes.size()); }
};

// A selected file made ready to write, on any thread: its bytes as they are written (with --decode, as a
// picture, a sound file or a model), or why it is not written.
std::expected<DecodedFile, PassedOver> prepared(const Extraction& extraction, SelectedFile& file)
{
    if (extraction.decoders == nullptr) return DecodedFile{"bin", std::move(file.contents)};
    auto decoded = decode_file(file.type, file.entry.id, std::move(file.contents), *extraction.decoders);
    if (!decoded)
        return std::unexpected(PassedOver{not_decoded(extraction.args.archive, file.entry.id, decoded.error())});
    return std::move(*decoded);
}

// What a model is written without, each record said the first time a model needs it; whether anything is.
bool said_needs(Extraction& extraction, std::uint32_t model, const std::vector<NeedFault>& needs)
{
    for (const auto& need : needs) {
        if (extraction.needs_said.emplace(need.type, need.id).second)
            tell_error(need_not_had(extraction.args.archive, model, need, extraction.tipped));
    }
    return !needs.empty();
}

// A file whose chain reaches another record's blocks, or is broken, is passed over before it is read.
std::optional<PassedOver> passed_over_unread(const Extraction& extraction, const fernhollow::DatEntry& entry)
{
    const auto damage = extraction.damaged.find(entry.id);
    if (damage == extraction.damaged.end()) return std::nullopt;
    return PassedOver{file_subject(extraction.args.archive, entry.id)
                          .append(" is damaged and not extracted: " + fernhollow::escape_text(damage->second.of_it()))};
}

PassOver pass_of(const Extraction& extraction, const Selection& selection)
{
    return PassOver{
        .archive = extraction.archive,
        .path = extraction.args.archive,
        .selection = selection,
        .participle = "extracted",
        .budget = &extraction.budget,
        .cost =
            [decodes = extraction.decoders != nullptr, kind = fernhollow::kind_of(extraction.archive.header())](
                const fernhollow::DatEntry& entry, std::uint64_t contents) {
                return decodes ? most_decoding_memory(fernhollow::type_of(kind, entry.id), contents) : contents;
            },
        .unread = [&extraction](const fernhollow::DatEntry& entry) { return passed_over_unread(extraction, entry); }};
}

int to_folder(Extraction& extraction, const Selection& selection)
{
    const auto& args = extraction.args;
    Destination destination{fernhollow::path_from_utf8(args.to)};
    bool without = false;  // a model written without a record it needs
    const auto end = each_selected_file(
        pass_of(extraction, selection), [&](SelectedFile& file) -> std::expected<Finish, PassedOver> {
            auto ready = prepared(extraction, file);
            if (!ready) return std::unexpected(std::move(ready.error()));
            auto held = std::make_shared<HeldFile>(std::move(*ready), extraction.budget);
            return [&, type = file.type, id = file.entry.id, held] {
                without = said_needs(extraction, id, held->file.needs) || without;
                return write_file(args, destination, type, id, held->file);
            };
        });
    if (end.ended || end.none_selected) return code(ExitStatus::Failed);
    const auto said =
        fernhollow::counted(end.done, "file", "files") + " extracted to " + fernhollow::quoted_text(args.to) + "\n";
    const bool shown = fernhollow::cli::print(StyledText{}.append(said));
    return code(!end.faults && !without && shown ? ExitStatus::Done : ExitStatus::Failed);
}

// The entries the selection names, at most two, the directory walked past its damage; nullopt once standard
// error has been told that the archive holds none of them. `damaged` is set where a fault of the directory
// was told: a node that may have held selected files, or a selected file's entry.
std::optional<std::vector<fernhollow::DatEntry>> first_two_selected(const fernhollow::DatArchive& archive,
                                                                    const std::string& path, const Selection& selection,
                                                                    bool& damaged)
{
    const auto kind = fernhollow::kind_of(archive.header());
    std::vector<fernhollow::DatEntry> entries;
    const auto walk = archive.for_each_entry(
        [&](const fernhollow::DatEntry& entry) {
            if (entries.size() < 2 && selection.selects(kind, entry.id)) entries.push_back(entry);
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

int to_output(Extraction& extraction, const Selection& selection)
{
    const auto& args = extraction.args;
    bool damaged = false;
    const auto entries = first_two_selected(extraction.archive, args.archive, selection, damaged);
    if (!entries) return code(ExitStatus::Failed);
    if (entries->size() > 1) {
        fernhollow::cli::tell(fernhollow::cli::rejection(
            StyledText{}.append("--stdout writes one file, and the selection names more than one")));
        return code(ExitStatus::Rejected);
    }
    if (entries->empty()) return code(ExitStatus::Failed);  // its entry is damaged, and standard error told so
    const auto& entry = entries->front();
    if (const auto passed = passed_over_unread(extraction, entry)) {
        tell_error(passed->said);
        return code(ExitStatus::Failed);
    }
    auto contents = extraction.archive.contents(entry);
    if (!contents) {
        tell_error(sentence_about_file(args.archive, "extracted", contents.error()));
        return code(ExitStatus::Failed);
    }
    SelectedFile file{entry, fernhollow::type_of(fernhollow::kind_of(extraction.archive.header()), entry.id),
                      std::move(*contents)};
    const auto ready = prepared(extraction, file);
    if (!ready) {
        tell_error(ready.error().said);
        return code(ExitStatus::Failed);
    }
    const bool without = said_needs(extraction, entry.id, ready->needs);
    const std::string_view bytes{reinterpret_cast<const char*>(ready->bytes.data()), ready->bytes.size()};
    const bool put = fernhollow::cli::put(bytes);
    return code(put && !damaged && !without ? ExitStatus::Done : ExitStatus::Failed);
}

}  // namespace

int run_extract(const CommandLine& args)
{
    const auto opened = open_selected(args.archive, args.selection);
    if (!opened) return opened.error();
    // The archives of what decoded files need, all opened before anything is written.
    std::vector<fernhollow::DatArchive> with;
    for (const auto& path : args.with) {
        auto archive = open_archive(path);
        if (!archive) return code(ExitStatus::Failed);
        with.push_back(std::move(*archive));
    }
    // Every chain checked first, as verify checks them: a file whose chain crosses another record's would
    // otherwise be written (or used as a palette) with that record's bytes.
    const auto damaged = damaged_chains(opened->archive, args.archive);
    if (!damaged) return code(ExitStatus::Failed);
    std::vector<DamagedChains> with_damaged;
    for (std::size_t i = 0; i < with.size(); ++i) {
        auto checked = damaged_chains(with[i], args.with[i]);
        if (!checked) return code(ExitStatus::Failed);
        with_damaged.push_back(std::move(*checked));
    }
    std::vector<SourceArchive> sources{{args.archive, &opened->archive, &*damaged}};
    for (std::size_t i = 0; i < with.size(); ++i) sources.push_back({args.with[i], &with[i], &with_damaged[i]});
    MemoryBudget budget{files_in_hand_bytes};
    ArchivePalettes palettes{sources, budget};
    ModelSources models{sources, palettes, budget};
    Decoders decoders{palettes, models};
    Extraction extraction{args, opened->archive, *damaged, args.decode ? &decoders : nullptr, budget};
    return args.to_stdout ? to_output(extraction, opened->selection) : to_folder(extraction, opened->selection);
}

}  // namespace kilndat
