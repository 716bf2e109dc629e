// The command's manual page (roff, man macros), written from its outline.
#pragma once

#include "cli/layer.hpp"

#include "cli/outline.hpp"

#include <string>
#include <string_view>

namespace fernhollow::cli {

std::string man_page(const CommandOutline& outline, std::string_view program);

}  // namespace fernhollow::cli
