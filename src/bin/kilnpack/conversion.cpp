#include "cli.hpp"

#include "ascii.hpp"
#include "path_text.hpp"
#include "platform.hpp"
#include "request_check.hpp"

#include <algorithm>
#include <array>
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

using NativeView = std::basic_string_view<std::filesystem::path::value_type>;

// The last element of a path's text, split wherever any platform splits ('/', '\\', a drive's ':'), so
// never at less than the platform's own separators. Lexical normalisation keeps it as it is unless it
// is empty, "." or "..", so two paths whose last elements are other names and differ cannot be equal.
NativeView last_element(const std::filesystem::path& path)
{
    constexpr std::array<std::filesystem::path::value_type, 3> separators{'/', '\\', ':'};
    const NativeView text = path.native();
    return text.substr(text.find_last_of(NativeView{separators.data(), separators.size()}) + 1);
}

bool same_name(NativeView a, NativeView b, bool ignore_case)
{
    return ignore_case ? equal_ignoring_ascii_case(a, b) : a == b;
}

bool may_be_equal(NativeView name, NativeView normal_name, bool ignore_case)
{
    const bool dots = name.size() <= 2 && std::ranges::all_of(name, [](auto c) { return c == '.'; });
    return dots || same_name(name, normal_name, ignore_case);
}

// Writing the archive over one of its sources would destroy that source. Compared lexically, since
// nothing here touches the filesystem: "a.dat", "./a.dat" and "x/../a.dat" are one path, and so are
// "A.DAT" and ".\\a.dat" where file names ignore case (Windows). Only the inputs that may match are
// normalised, which keeps long input lists cheap.
std::optional<ToolError> check_output_is_not_an_input(const KilnpackOptions& options)
{
    const bool ignore_case = platform::file_names_ignore_case();
    const auto output = options.output.lexically_normal();
    const auto output_name = last_element(output);
    const auto same = std::ranges::find_if(options.inputs, [&](const DatInputSpec& input) {
        return may_be_equal(last_element(input.path), output_name, ignore_case) &&
               same_name(input.path.lexically_normal().native(), output.native(), ignore_case);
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
