/*
 * States the Windows answers as constants and has no stream to offer, so a test that wants one
 * must check `silent_stream` for null before writing to it.
 */
#include "support/platform_facts.hpp"

namespace fernhollow::tests {

const PlatformFacts this_platform{.arguments_are_bytes = false,
                                  .file_names_ignore_case = true,
                                  .pseudo_terminals = false,
                                  .open_files_keep_their_length = true,
                                  .through_a_file = "No such file or directory",
                                  .null_device = "NUL",
                                  .limits_file_size = false,
                                  .limits_address_space = false};

std::FILE* silent_stream()
{
    return nullptr;
}

}  // namespace fernhollow::tests
