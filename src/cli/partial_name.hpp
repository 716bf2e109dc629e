// The name under which a file is written until it is whole, where it cannot be written with no name.
#pragma once

#include "cli/layer.hpp"

#include <string>

namespace fernhollow::cli::platform {

// ".kilndat-<16 hexadecimal digits>.partial": a new name each call, from the system's source of random
// numbers, so that no one can put anything at it beforehand. Safe to call from several threads at once.
std::string partial_file_name();

}  // namespace fernhollow::cli::platform
