#include "bin/kilnpack/output_guard.hpp"

#include "cli/platform.hpp"
#include "tools/ascii.hpp"
#include "tools/escape.hpp"
#include "tools/path_text.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

namespace kilnpack {

using namespace fernhollow::cli;  // the programs' shared parts: styled text, colour, the platform
namespace {

namespace fs = std::filesystem;
using fernhollow::DatInputSpec;
using fernhollow::ToolError;

ToolError refusal(const fs::path& output, const fs::path& input)
{
    return ToolError{ToolError::Validation{
        "output path " + fernhollow::quoted_text(fernhollow::path_to_utf8(output)) + " is also input " +
        fernhollow::quoted_text(fernhollow::path_to_utf8(input)) + "; refusing to write over a source archive"}};
}

using NativeView = std::basic_string_view<fs::path::value_type>;

// The last element of a path's text, split wherever any platform splits ('/', '\\', a drive's ':'), so
// never at less than the platform's own separators. Lexical normalisation keeps it as it is unless it
// is empty, "." or "..", so two paths whose last elements are other names and differ cannot be equal.
NativeView last_element(const fs::path& path)
{
    constexpr std::array<fs::path::value_type, 3> separators{'/', '\\', ':'};
    const NativeView text = path.native();
    return text.substr(text.find_last_of(NativeView{separators.data(), separators.size()}) + 1);
}

bool same_name(NativeView a, NativeView b, bool ignore_case)
{
    return ignore_case ? fernhollow::equal_ignoring_ascii_case(a, b) : a == b;
}

bool may_be_equal(NativeView name, NativeView normal_name, bool ignore_case)
{
    const bool dots = name.size() <= 2 && std::ranges::all_of(name, [](auto c) { return c == '.'; });
    return dots || same_name(name, normal_name, ignore_case);
}

}  // namespace

// Only the inputs whose last element may match are normalised, which keeps long input lists cheap.
std::optional<ToolError> find_output_spelled_as_input(const fernhollow::KilnpackOptions& options)
{
    const bool ignore_case = platform::file_names_ignore_case();
    const auto output = options.output.lexically_normal();
    const auto output_name = last_element(output);
    const auto same = std::ranges::find_if(options.inputs, [&](const DatInputSpec& input) {
        return may_be_equal(last_element(input.path), output_name, ignore_case) &&
               same_name(input.path.lexically_normal().native(), output.native(), ignore_case);
    });
    if (same == options.inputs.end()) return std::nullopt;
    return refusal(options.output, same->path);
}

std::optional<ToolError> find_output_among_inputs(const fernhollow::KilnpackOptions& options)
{
    std::error_code error;                                        // a file that does not exist is no other file
    if (!fs::exists(options.output, error)) return std::nullopt;  // the usual new output: no input to ask
    for (const auto& input : options.inputs) {
        if (fs::equivalent(options.output, input.path, error)) return refusal(options.output, input.path);
    }
    return std::nullopt;
}

}  // namespace kilnpack
