/*
 * Turns archive paths and selection texts from a command line into an open archive and a parsed
 * selection, and builds the sentences said when that fails. The sentences are built in layers: the
 * quoted name goes into the archive's subject, that into a file's subject, and each fault adds its
 * predicate, so a name looks the same in all of them. Most functions here only return text;
 * open_archive and read_selection also print it, so a caller that gets nothing back has only an
 * exit status left to choose.
 */
#include "bin/kilndat/archives.hpp"

#include "bin/kilndat/help_texts.hpp"
#include "cli/messages.hpp"
#include "tools/escape.hpp"
#include "tools/hex.hpp"
#include "tools/path_text.hpp"

#include <fernhollow-tools/dat_types.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kilndat {

using fernhollow::cli::StyledText;
using fernhollow::cli::TextStyle;

std::string quoted_archive_name(const std::string& path)
{
    return fernhollow::quoted_text(path);
}

StyledText archive_subject(const std::string& path)
{
    return StyledText{}.append("archive ").append(TextStyle::Offending, quoted_archive_name(path));
}

StyledText file_subject(const std::string& path, std::uint32_t id)
{
    return StyledText{}.append("file " + fernhollow::hex_id(id) + " of ").append(archive_subject(path));
}

StyledText no_memory_for(const std::string& path, std::uint32_t id, std::string_view participle)
{
    return file_subject(path, id).append(" is not " + std::string{participle} + ": there is not enough memory for it");
}

StyledText sentence_about_file(const std::string& path, std::string_view participle,
                               const fernhollow::DatFileFault& fault)
{
    // Damage comes first: when it is present, the fault's error is not looked at.
    if (const auto& damage = fault.damage) {
        return file_subject(path, fault.file_id)
            .append(" is damaged and not " + std::string{participle} + ": " + fernhollow::escape_text(damage->of_it()));
    }
    // An Io error that does not end the reading concerns this one file and is told as a lack of
    // memory. One that does end it falls through to the last sentence, which puts the failure on
    // the archive; without the first test, an archive cut short would be told as a memory
    // shortage.
    if (!fault.ends_reading() && std::holds_alternative<fernhollow::DatError::Io>(fault.error.value)) {
        return no_memory_for(path, fault.file_id, participle);
    }
    return file_subject(path, fault.file_id)
        .append(" cannot be " + std::string{participle} + ": the archive " + fernhollow::predicate(fault.error));
}

StyledText sentence_about_archive(const std::string& path, const fernhollow::DatError& error)
{
    return archive_subject(path).append(" " + fernhollow::predicate(error));
}

std::optional<fernhollow::DatArchive> open_archive(const std::string& path)
{
    auto archive = fernhollow::DatArchive::open(fernhollow::path_from_utf8(path));
    if (archive) return std::move(*archive);
    fernhollow::cli::tell(fernhollow::cli::error_line(sentence_about_archive(path, archive.error())));
    return std::nullopt;
}

std::optional<Selection> read_selection(const std::vector<std::string>& texts)
{
    auto selection = parse_selection(texts);
    if (selection) return std::move(*selection);
    const auto& error = selection.error();
    auto said = StyledText{}
                    .append("selection ")
                    .append(TextStyle::Offending, fernhollow::quoted_text(error.given))
                    .append(" " + error.reason);
    // A suggestion and a tip can each come without the other. Together they share one "tip:" line,
    // joined by "; "; with neither, the sentence ends at the reason.
    if (error.suggestion && !error.tip) {
        said.append("\n\n  tip: a similar type exists: ").append(TextStyle::Suggestion, *error.suggestion);
    } else if (error.suggestion) {
        said.append("\n\n  tip: a similar type exists: ")
            .append(TextStyle::Suggestion, *error.suggestion)
            .append("; " + fernhollow::escape_text(*error.tip));
    } else if (error.tip) {
        said.append("\n\n  tip: " + fernhollow::escape_text(*error.tip));
    }
    fernhollow::cli::tell(fernhollow::cli::rejection(said));
    return std::nullopt;
}

std::expected<SelectedArchive, int> open_selected(const std::string& path, const std::vector<std::string>& selection)
{
    // The selection is read first, so when both it and the path are bad, only the selection is
    // told, and the status is Rejected.
    auto selected = read_selection(selection);
    if (!selected) return std::unexpected(code(ExitStatus::Rejected));
    auto archive = open_archive(path);
    if (!archive) return std::unexpected(code(ExitStatus::Failed));
    return SelectedArchive{std::move(*selected), std::move(*archive)};
}

StyledText holds_nothing_selected(const std::string& path, const Selection& selection, fernhollow::DatKind kind)
{
    auto said = archive_subject(path).append(" holds no file the selection names");
    // Only the first selected type that this kind of archive cannot hold is explained. If there is
    // none, the types are not the reason, and the sentence stops without one.
    const auto other = std::ranges::find_if(
        selection.types, [kind](fernhollow::DatFileType type) { return !fernhollow::kind_holds(kind, type); });
    if (other == selection.types.end()) return said;
    std::vector<std::string_view> holders;
    for (const auto holder : {fernhollow::DatKind::Portal, fernhollow::DatKind::HighRes, fernhollow::DatKind::Cell,
                              fernhollow::DatKind::Local}) {
        if (fernhollow::kind_holds(holder, *other)) holders.push_back(fernhollow::kind_name(holder));
    }
    std::string kinds;
    // The separator goes before each name but the first: one holder gives "cell", two give both
    // names with " and " between them, in the order of the list above.
    for (std::size_t i = 0; i < holders.size(); ++i) kinds += (i == 0 ? "" : " and ") + std::string{holders[i]};
    return said.append(": " + std::string{fernhollow::type_name(*other)} + " is a type of " + kinds +
                       " archives, and this is a " + std::string{fernhollow::kind_name(kind)} + " archive");
}

}  // namespace kilndat
