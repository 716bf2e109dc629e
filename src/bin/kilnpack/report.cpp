#include "report.hpp"

#include "escape.hpp"
#include "landblock.hpp"
#include "path_text.hpp"

#include <sstream>
#include <variant>

namespace kilnpack {
namespace {

using fernhollow::quoted_text;
using fernhollow::ToolError;

std::string quoted_path(const std::filesystem::path& path)
{
    return quoted_text(fernhollow::path_to_utf8(path));
}

}  // namespace

std::string describe_request(const fernhollow::KilnpackOptions& options)
{
    std::ostringstream out;
    out << "output: " << quoted_path(options.output) << '\n'
        << "profile: " << fernhollow::possible_value(options.profile).name << '\n'
        << "boot-landblock: " << landblock_hex(options.boot_landblock) << " (" << options.boot_landblock << ")\n";
    for (const auto& input : options.inputs) {
        out << "input: " << quoted_path(input.path);
        if (input.namespace_) out << " namespace " << quoted_text(*input.namespace_);
        out << '\n';
    }
    return out.str();
}

StyledText describe_error(const ToolError& error)
{
    StyledText text;
    if (const auto* rejected = std::get_if<ToolError::Validation>(&error.value)) return text.append(rejected->message);
    if (const auto* input = std::get_if<ToolError::DatOpen>(&error.value)) {
        return text.append("cannot read input ")
            .append(TextStyle::Offending, quoted_path(input->path))
            .append(": " + fernhollow::escape_text(input->reason));
    }
    if (const auto* output = std::get_if<ToolError::QpxWrite>(&error.value)) {
        return text.append("cannot write output ")
            .append(TextStyle::Offending, quoted_path(output->path))
            .append(": " + fernhollow::escape_text(output->reason));
    }
    return text.append(fernhollow::to_string(error));
}

}  // namespace kilnpack
