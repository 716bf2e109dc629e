/*
 * Turns a checked request, and whatever stopped one, into text for the terminal. The request
 * becomes a plain string, while errors become StyledText in which the paths at fault are marked as
 * offending. Paths are quoted and system reasons escaped here, just before they are joined to the
 * fixed words.
 */
#include "bin/kilnpack/report.hpp"

#include "bin/kilnpack/landblock.hpp"
#include "tools/escape.hpp"
#include "tools/hex.hpp"
#include "tools/path_text.hpp"

#include <sstream>
#include <variant>

namespace kilnpack {

using namespace fernhollow::cli;  // the programs' shared parts: styled text, colour, the platform
namespace {

using fernhollow::quoted_text;
using fernhollow::ToolError;

std::string quoted_path(const std::filesystem::path& path)
{
    return quoted_text(fernhollow::path_to_utf8(path));
}

// "(portal, 79694 files, iteration 2072)", "incomplete" added for an archive patched in part.
std::string what_it_is(const InputArchive& archive)
{
    std::string text = "(" + std::string{fernhollow::kind_name(archive.kind)} + ", " + std::to_string(archive.files) +
                       (archive.files == 1 ? " file, " : " files, ");
    // Returning here keeps the dereferences below to archives that have a record. A record
    // numbered 0 is still a record and prints "iteration 0".
    if (!archive.iteration) return text + "no iteration record)";
    text += "iteration " + std::to_string(archive.iteration->number);
    return text + (archive.iteration->complete ? ")" : ", incomplete)");
}

}  // namespace

std::string describe_request(const fernhollow::KilnpackOptions& options, std::span<const InputArchive> archives)
{
    std::ostringstream out;
    out << "output: " << quoted_path(options.output) << '\n'
        << "profile: " << fernhollow::possible_value(options.profile).name << '\n'
        << "boot-landblock: " << landblock_hex(options.boot_landblock) << " (" << options.boot_landblock << ")\n";
    for (std::size_t i = 0; i < options.inputs.size(); ++i) {
        const auto& input = options.inputs[i];
        out << "input: " << quoted_path(input.path);
        if (input.namespace_) out << " namespace " << quoted_text(*input.namespace_);
        // Archives are matched to inputs by position, so both lists must keep the same order. The
        // bound lets a caller pass none, and the line then ends after the path and namespace.
        if (i < archives.size()) out << ' ' << what_it_is(archives[i]);
        out << '\n';
    }
    return out.str();
}

StyledText describe_error(const ToolError& error)
{
    StyledText text;
    // Appended as it stands: the message is escaped where it is made, and escaping it again would
    // double its backslashes.
    if (const auto* rejected = std::get_if<ToolError::Validation>(&error.value)) return text.append(rejected->message);
    if (const auto* input = std::get_if<ToolError::DatOpen>(&error.value)) {
        // Only the quoted path carries the style. The reason is escaped because it may hold line
        // breaks, and the error must stay on one line.
        return text.append("cannot read input ")
            .append(TextStyle::Offending, quoted_path(input->path))
            .append(": " + fernhollow::escape_text(input->reason));
    }
    if (const auto* output = std::get_if<ToolError::QpxWrite>(&error.value)) {
        return text.append("cannot write output ")
            .append(TextStyle::Offending, quoted_path(output->path))
            .append(": " + fernhollow::escape_text(output->reason));
    }
    return text.append(fernhollow::sentence(error));
}

StyledText describe_problem(const FileProblem& problem)
{
    if (const auto* error = std::get_if<ToolError>(&problem)) return describe_error(*error);
    // FileProblem is a variant, and std::get throws if it holds neither a ToolError nor an
    // ArchiveFault, so a further alternative needs a branch of its own.
    const auto& fault = std::get<ArchiveFault>(problem);
    return StyledText{}
        .append("input ")
        .append(TextStyle::Offending, quoted_path(fault.path))
        .append(" " + fernhollow::predicate(fault.error));
}

StyledText describe_shared_file(const fernhollow::KilnpackOptions& options, const SharedFile& shared)
{
    // The two indices refer to options.inputs, so these must be the options the clash was found
    // in; at() throws on an index beyond the list.
    return StyledText{}
        .append("inputs ")
        .append(TextStyle::Offending, quoted_path(options.inputs.at(shared.first).path))
        .append(" and ")
        .append(TextStyle::Offending, quoted_path(options.inputs.at(shared.second).path))
        .append(" both hold file " + fernhollow::hex_id(shared.clash.file_id) + " for namespace " +
                quoted_text(shared.clash.namespace_) + "; one archive cannot hold it twice");
}

}  // namespace kilnpack
