/*
 * Turns a matched command line into a conversion request. Input texts go through the same reading
 * that the public parser uses, so a text splits the same way in both, and then become filesystem
 * paths with an optional namespace. The request is returned only after it has been searched for an
 * output spelled as an input.
 */
#include "bin/kilnpack/conversion.hpp"

#include "bin/kilnpack/output_guard.hpp"
#include "tools/path_text.hpp"

#include <algorithm>
#include <iterator>

namespace kilnpack {
namespace {

using fernhollow::DatInputSpec;
using fernhollow::KilnpackOptions;
using fernhollow::ToolError;

// The one reading of an input text. It takes the text, so that the path keeps the text's own buffer.
InputArg read_input(std::string text)
{
    const auto equals = text.find('=');
    // In "ns=" the sign is at 2 and the size is 3, so nothing follows it and the whole text stays
    // a path.
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) return {std::nullopt, std::move(text)};
    std::string namespace_ = text.substr(0, equals);
    text.erase(0, equals + 1);
    return {std::move(namespace_), std::move(text)};
}

DatInputSpec input_spec(std::string&& text)
{
    auto input = read_input(std::move(text));
    return {fernhollow::path_from_utf8(std::move(input.path)), std::move(input.namespace_)};
}

}  // namespace

InputArg InputArg::parse(std::string_view text)
{
    return read_input(std::string{text});
}

std::expected<KilnpackOptions, ToolError> into_options(Args args)
{
    // This must come first, since back() below needs a non-empty list.
    if (args.paths.size() < 2) {
        return std::unexpected(
            ToolError{ToolError::Validation{"kilnpack requires at least one input and one output path"}});
    }
    KilnpackOptions options{.inputs = {},
                            .output = fernhollow::path_from_utf8(std::move(args.paths.back())),
                            .profile = args.profile,
                            .boot_landblock = args.boot_landblock};
    // The output's text has been moved from, so its slot must go before the rest are read as
    // inputs.
    args.paths.pop_back();
    options.inputs.reserve(args.paths.size());
    std::ranges::transform(args.paths, std::back_inserter(options.inputs),
                           [](std::string& text) { return input_spec(std::move(text)); });
    if (auto refused = find_output_spelled_as_input(options)) return std::unexpected(std::move(*refused));
    return options;
}

}  // namespace kilnpack
