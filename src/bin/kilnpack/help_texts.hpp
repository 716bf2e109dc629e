// What kilnpack does with a command line, in order, what its exit statuses mean, and the rest of what its
// manual says: one home for the program, which follows it (program.cpp), and for its manual, which tells
// it (outline_command()).
#pragma once

#include "bin/kilnpack/layer.hpp"

#include "cli/exit_status.hpp"
#include "cli/outline.hpp"

#include <span>
#include <string_view>

namespace kilnpack {

// Done: converted; Failed: the files, the streams or the conversion; Rejected: the command line or the
// request.
using fernhollow::cli::code;
using fernhollow::cli::ExitStatus;
using fernhollow::cli::StatusMeaning;

// Each exit status, and what it means to whoever ran kilnpack.
std::span<const StatusMeaning> exit_statuses();

// A check of the request, in the order the program makes them, and the status it ends with when it fails.
struct RequestCheck {
    std::string_view rule;
    ExitStatus fails_with;
};

std::span<const RequestCheck> request_checks();

// The manual's account of the program, beside what outline_command() reads of its arguments: what it does,
// the checks in their order, the exit statuses and the examples.
void add_manual_texts(fernhollow::cli::CommandOutline& outline);

}  // namespace kilnpack
