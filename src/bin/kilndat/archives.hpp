// An archive named on the command line, opened; and what is said when it cannot be, or is damaged.
#pragma once

#include "bin/kilndat/layer.hpp"

#include "bin/kilndat/selection.hpp"
#include "cli/styled_text.hpp"

#include <fernhollow-tools/dat.hpp>
#include <fernhollow-tools/dat_faults.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kilndat {

// `archive "a.dat"`, the name marked as the offending part: the subject of a sentence about the archive.
fernhollow::cli::StyledText archive_subject(const std::string& path);

// `file 0x02000001 of archive "a.dat"`: the subject of a sentence about one of its files.
fernhollow::cli::StyledText file_subject(const std::string& path, std::uint32_t id);

// Why a file was not used (`participle`: "extracted", "shown", "drawn"), from its fault: `file 0x02000001 of
// archive "a.dat" is damaged and not extracted: its chain ends ...` (its damage, said of it); `... is not
// extracted: there is not enough memory for it`; or, where the archive itself failed (cut short), `... cannot
// be extracted: the archive cannot be read: ...`.
fernhollow::cli::StyledText sentence_about_file(const std::string& path, std::string_view participle,
                                                const fernhollow::DatFileFault& fault);

// `... is not extracted: there is not enough memory for it`: memory the system would not give for the file.
fernhollow::cli::StyledText no_memory_for(const std::string& path, std::uint32_t id, std::string_view participle);

// `archive "a.dat" is truncated: ...`, the name marked as the offending part.
fernhollow::cli::StyledText sentence_about_archive(const std::string& path, const fernhollow::DatError& error);

// The archive, or nullopt once standard error has been told why it cannot be opened.
std::optional<fernhollow::DatArchive> open_archive(const std::string& path);

// The selection's texts read, or nullopt once standard error has been told which text is none.
std::optional<Selection> read_selection(const std::vector<std::string>& texts);

// An archive and the files a command line selects of it: what list and extract begin with.
struct SelectedArchive {
    Selection selection;
    fernhollow::DatArchive archive;
};

// The selection read (exit status 2 when it is refused), then the archive opened (1 when it cannot be);
// the exit status once standard error has been told why.
std::expected<SelectedArchive, int> open_selected(const std::string& path, const std::vector<std::string>& selection);

// `archive "a.dat" holds no file the selection names`, and why where a type it names is of another kind
// of archive: `: Landblock is a type of cell archives, and this is a portal archive`.
fernhollow::cli::StyledText holds_nothing_selected(const std::string& path, const Selection& selection,
                                                   fernhollow::DatKind kind);

// "archive "a.dat"": how the programs name an archive, escaped.
std::string quoted_archive_name(const std::string& path);

}  // namespace kilndat
