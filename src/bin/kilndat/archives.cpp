#include "bin/kilndat/archives.hpp"

#include "bin/kilndat/help_texts.hpp"
#include "cli/messages.hpp"
#include "escape.hpp"
#include "path_text.hpp"

namespace kilndat {

using fernhollow::cli::StyledText;
using fernhollow::cli::TextStyle;

std::string archive_name(const std::string& path)
{
    return fernhollow::quoted_text(path);
}

StyledText archive_fault_subject(const std::string& path)
{
    return StyledText{}.append("archive ").append(TextStyle::Offending, archive_name(path));
}

StyledText archive_fault(const std::string& path, const fernhollow::DatError& error)
{
    return archive_fault_subject(path).append(" " + fernhollow::predicate(error));
}

std::optional<fernhollow::DatArchive> open_archive(const std::string& path)
{
    auto archive = fernhollow::DatArchive::open(fernhollow::path_from_utf8(path));
    if (archive) return std::move(*archive);
    fernhollow::cli::tell(fernhollow::cli::error_line(archive_fault(path, archive.error())));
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
    if (error.suggestion) {
        said.append("\n\n  tip: a similar type exists: ").append(TextStyle::Suggestion, *error.suggestion);
    }
    fernhollow::cli::tell(fernhollow::cli::rejection(said));
    return std::nullopt;
}

std::expected<SelectedArchive, int> open_selected(const std::string& path, const std::vector<std::string>& selection)
{
    auto selected = read_selection(selection);
    if (!selected) return std::unexpected(code(ExitStatus::Rejected));
    auto archive = open_archive(path);
    if (!archive) return std::unexpected(code(ExitStatus::Failed));
    return SelectedArchive{std::move(*selected), std::move(*archive)};
}

StyledText holds_nothing_selected(const std::string& path)
{
    return archive_fault_subject(path).append(" holds no file the selection names");
}

}  // namespace kilndat
