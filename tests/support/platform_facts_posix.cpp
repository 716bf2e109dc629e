#include "support/platform_facts.hpp"

#include <sys/types.h>

namespace fernhollow::tests {

const PlatformFacts this_platform{.arguments_are_bytes = true,
                                  .file_names_ignore_case = false,
                                  .pseudo_terminals = true,
                                  .open_files_keep_their_length = false,
                                  .through_a_file = "Not a directory",
                                  .null_device = "/dev/null"};

// The C library makes the stream from a function: funopen on macOS and the BSDs, fopencookie on glibc and
// musl.
#if defined(__APPLE__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
static int refuse_silently(void* /*cookie*/, const char* /*data*/, int /*size*/)
{
    return -1;
}

std::FILE* silent_stream()
{
    return ::funopen(nullptr, nullptr, refuse_silently, nullptr, nullptr);
}
#else
static ssize_t refuse_silently(void* /*cookie*/, const char* /*data*/, std::size_t /*size*/)
{
    return -1;
}

std::FILE* silent_stream()
{
    return ::fopencookie(nullptr, "w", {nullptr, refuse_silently, nullptr, nullptr});
}
#endif

}  // namespace fernhollow::tests
