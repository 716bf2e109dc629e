#include "cli.hpp"

#include "path_text.hpp"
#include "request_check.hpp"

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

// As InputArg::parse, but the path keeps the text's own buffer; a namespace is short enough to
// need none of its own.
DatInputSpec read_input(std::string&& text)
{
    const auto end = namespace_end(text);
    if (!end) return DatInputSpec{fernhollow::path_from_utf8(std::move(text)), std::nullopt};
    std::string namespace_ = text.substr(0, *end);
    text.erase(0, *end + 1);
    return DatInputSpec{fernhollow::path_from_utf8(std::move(text)), std::move(namespace_)};
}

// The last element of a path's text. Lexical normalisation keeps it as it is unless it is empty,
// "." or "..", so two paths whose last elements are other names and differ cannot be equal.
std::string_view last_element(const std::filesystem::path& path)
{
    const std::string_view text = path.native();
    return text.substr(text.find_last_of('/') + 1);
}

bool may_be_equal(std::string_view name, std::string_view normal_name)
{
    return name.empty() || name == "." || name == ".." || name == normal_name;
}

// Writing the archive over one of its sources would destroy that source. Compared lexically, since
// nothing here touches the filesystem: "a.dat", "./a.dat" and "x/../a.dat" are one path. Only the
// inputs that may match are normalised, which keeps long input lists cheap.
std::optional<ToolError> check_output_is_not_an_input(const KilnpackOptions& options)
{
    const auto output = options.output.lexically_normal();
    const auto output_name = last_element(output);
    const auto same = std::ranges::find_if(options.inputs, [&](const DatInputSpec& input) {
        return may_be_equal(last_element(input.path), output_name) && input.path.lexically_normal() == output;
    });
    if (same == options.inputs.end()) return std::nullopt;
    return overwrite_refusal(options.output, same->path);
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
                            .output = fernhollow::path_from_utf8(std::move(args.paths.back())),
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
