// A matched command line as the conversion request: the last path is the output, the others inputs.
#pragma once

#include "bin/kilnpack/layer.hpp"

#include "bin/kilnpack/matching.hpp"

#include <fernhollow-tools/errors.hpp>
#include <fernhollow-tools/options.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace kilnpack {

// One positional input text: "namespace=path" when both sides of the first '=' are non-empty,
// otherwise the whole text is the path.
struct InputArg {
    std::optional<std::string> namespace_;
    std::string path;

    static InputArg parse(std::string_view text);
};

// The last path is the output, taken verbatim; every other path is an input, in order. Refuses fewer
// than two paths, and an output spelled as one of the inputs (see output_guard.hpp).
std::expected<fernhollow::KilnpackOptions, fernhollow::ToolError> into_options(Args args);

}  // namespace kilnpack
