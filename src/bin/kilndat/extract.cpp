// kilndat extract: the selected files' contents, inflated, each written whole to DIR/<Type>/<id>.bin, or
// one file's bytes to standard output.
#include "archives.hpp"
#include "escape.hpp"
#include "hex.hpp"
#include "messages.hpp"
#include "path_text.hpp"
#include "platform.hpp"
#include "story.hpp"
#include "subcommands.hpp"

#include <fernhollow-tools/dat_types.hpp>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kilndat {
namespace {

namespace fs = std::filesystem;
using fernhollow::cli::StyledText;
using fernhollow::cli::TextStyle;
using fernhollow::cli::platform::Stream;

void tell_error(const StyledText& message)
{
    fernhollow::cli::tell(fernhollow::cli::error_line(message));
}

StyledText file_of(const std::string& archive, std::uint32_t id)
{
    return StyledText{}.append("file " + fernhollow::hex_id(id) + " of ").append(archive_fault_subject(archive));
}

StyledText path_text(const fs::path& path)
{
    return StyledText{}.append(TextStyle::Offending, fernhollow::quoted_text(fernhollow::path_to_utf8(path)));
}

// The entries the selection names, in id order; an archive whose walk fails has said so.
std::optional<std::vector<fernhollow::DatEntry>>
selected(const fernhollow::DatArchive& archive, const std::string& path, const Selection& selection, std::size_t most)
{
    const auto kind = fernhollow::kind_of(archive.header());
    std::vector<fernhollow::DatEntry> entries;
    const auto walk = archive.for_each_entry([&](const fernhollow::DatEntry& entry) {
        if (entries.size() < most && selection.selects(kind, entry.id)) entries.push_back(entry);
    });
    if (!walk) {
        tell_error(archive_fault(path, walk.error()));
        return std::nullopt;
    }
    if (entries.empty()) {
        tell_error(archive_fault_subject(path).append(" holds no file the selection names"));
        return std::nullopt;
    }
    return entries;
}

// One file extracted; false once standard error has been told why it was not. `made` holds the type folders
// made so far.
bool extract_one(const fernhollow::DatArchive& archive, const ExtractArgs& args, const fs::path& folder,
                 const fernhollow::DatEntry& entry, std::set<std::string_view>& made)
{
    const auto kind = fernhollow::kind_of(archive.header());
    // Named from the type and the id alone: nothing in the archive steers where a file goes.
    const auto type = fernhollow::type_name(fernhollow::type_of(kind, entry.id));
    const auto type_folder = folder / std::string{type};
    const auto target = type_folder / (fernhollow::hex_id(entry.id) + ".bin");
    const auto contents = archive.read(entry);
    if (!contents) {
        tell_error(file_of(args.archive, entry.id)
                       .append(" cannot be extracted: the archive " + fernhollow::predicate(contents.error())));
        return false;
    }
    std::error_code error;
    if (!made.contains(type)) {
        fs::create_directories(type_folder, error);
        if (!error) made.insert(type);
    }
    if (!error) error = fernhollow::cli::platform::write_file_whole(target, *contents, args.force);
    if (error == std::errc::file_exists) {
        tell_error(path_text(target).append(" exists; --force writes over it"));
        return false;
    }
    if (error) {
        tell_error(path_text(target).append(" cannot be written: " + fernhollow::escape_text(error.message())));
        return false;
    }
    return true;
}

int to_folder(const fernhollow::DatArchive& archive, const ExtractArgs& args, const Selection& selection)
{
    const auto folder = fernhollow::path_from_utf8(args.to);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        tell_error(path_text(folder).append(" cannot be made: " + fernhollow::escape_text(error.message())));
        return code(ExitStatus::Failed);
    }
    const auto entries = selected(archive, args.archive, selection, SIZE_MAX);
    if (!entries) return code(ExitStatus::Failed);
    std::size_t written = 0;
    std::set<std::string_view> made;
    for (const auto& entry : *entries) written += extract_one(archive, args, folder, entry, made) ? 1 : 0;
    const auto said = std::to_string(written) + (written == 1 ? " file" : " files") + " extracted to " +
                      fernhollow::quoted_text(args.to) + "\n";
    const bool shown = fernhollow::cli::print(StyledText{}.append(said));
    return code(written == entries->size() && shown ? ExitStatus::Done : ExitStatus::Failed);
}

int to_output(const fernhollow::DatArchive& archive, const ExtractArgs& args, const Selection& selection)
{
    if (fernhollow::cli::platform::is_terminal(Stream::Output)) {
        fernhollow::cli::tell(fernhollow::cli::rejection(StyledText{}.append(
            "--stdout writes a file's bytes, which a terminal does not show; send them to a file or a pipe")));
        return code(ExitStatus::Rejected);
    }
    const auto entries = selected(archive, args.archive, selection, 2);
    if (!entries) return code(ExitStatus::Failed);
    if (entries->size() > 1) {
        fernhollow::cli::tell(fernhollow::cli::rejection(
            StyledText{}.append("--stdout writes one file, and the selection names more than one")));
        return code(ExitStatus::Rejected);
    }
    const auto contents = archive.read(entries->front());
    if (!contents) {
        tell_error(file_of(args.archive, entries->front().id)
                       .append(" cannot be extracted: the archive " + fernhollow::predicate(contents.error())));
        return code(ExitStatus::Failed);
    }
    const std::string_view bytes{reinterpret_cast<const char*>(contents->data()), contents->size()};
    return code(fernhollow::cli::put(bytes) ? ExitStatus::Done : ExitStatus::Failed);
}

}  // namespace

int run_extract(const ExtractArgs& args)
{
    const auto selection = read_selection(args.selection);
    if (!selection) return code(ExitStatus::Rejected);
    const auto archive = open_archive(args.archive);
    if (!archive) return code(ExitStatus::Failed);
    return args.to_stdout ? to_output(*archive, args, *selection) : to_folder(*archive, args, *selection);
}

}  // namespace kilndat
