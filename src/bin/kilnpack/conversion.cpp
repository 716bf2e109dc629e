#include "cli.hpp"

#include "escape.hpp"

#include <algorithm>
#include <iterator>

namespace kilnpack {
namespace {

using fernhollow::DatInputSpec;
using fernhollow::KilnpackOptions;
using fernhollow::ToolError;

// Where the namespace ends: the first '=', when text stands on both sides of it.
std::optional<std::size_t> namespace_end(std::string_view text)
{
    const auto equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0 || equals + 1 == text.size()) return std::nullopt;
    return equals;
}

// As InputArg::parse, reusing the text's buffer for the namespace, or for the path when there is none.
DatInputSpec read_input(std::string&& text)
{
    const auto end = namespace_end(text);
    if (!end) return DatInputSpec{std::move(text), std::nullopt};
    std::filesystem::path path{text.substr(*end + 1)};
    text.resize(*end);
    return DatInputSpec{std::move(path), std::move(text)};
}

// Writing the archive over one of its sources would destroy that source. Compared lexically, since
// nothing here touches the filesystem: "a.dat", "./a.dat" and "x/../a.dat" are one path.
std::optional<ToolError> check_output_is_not_an_input(const KilnpackOptions& options)
{
    const auto output = options.output.lexically_normal();
    const auto same = std::ranges::find_if(
        options.inputs, [&output](const DatInputSpec& input) { return input.path.lexically_normal() == output; });
    if (same == options.inputs.end()) return std::nullopt;
    return ToolError{ToolError::Validation{"output path " + fernhollow::quoted_text(options.output.string()) +
                                           " is also input " + fernhollow::quoted_text(same->path.string()) +
                                           "; refusing to write over a source archive"}};
}

}  // namespace

InputArg InputArg::parse(std::string_view text)
{
    const auto end = namespace_end(text);
    if (!end) return InputArg{std::nullopt, std::string{text}};
    return InputArg{std::string{text.substr(0, *end)}, std::string{text.substr(*end + 1)}};
}

std::expected<KilnpackOptions, ToolError> into_options(Args args)
{
    if (args.paths.size() < 2) {
        return std::unexpected(
            ToolError{ToolError::Validation{"kilnpack requires at least one input and one output path"}});
    }
    KilnpackOptions options{.inputs = {},
                            .output = std::filesystem::path{std::move(args.paths.back())},
                            .profile = args.profile,
                            .boot_landblock = args.boot_landblock};
    args.paths.pop_back();
    options.inputs.reserve(args.paths.size());
    std::ranges::transform(args.paths, std::back_inserter(options.inputs),
                           [](std::string& text) { return read_input(std::move(text)); });
    if (auto error = check_output_is_not_an_input(options)) return std::unexpected(std::move(*error));
    return options;
}

}  // namespace kilnpack
