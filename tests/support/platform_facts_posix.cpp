/*
 * States the POSIX answers as constants, one of which depends on how the tests were built, and
 * makes a C stream from a write callback. The stream comes from one of two library calls, chosen
 * by platform when compiling, and their callbacks differ in signature.
 */
#include "support/platform_facts.hpp"

#include <sys/types.h>

namespace fernhollow::tests {
namespace {

// GCC announces a sanitizer by macros, Clang through `__has_feature`. That test is nested because
// a preprocessor without `__has_feature` could not parse the call in the same condition.
constexpr bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

}  // namespace

const PlatformFacts this_platform{.arguments_are_bytes = true,
                                  .file_names_ignore_case = false,
                                  .pseudo_terminals = true,
                                  .open_files_keep_their_length = false,
                                  .through_a_file = "Not a directory",
                                  .null_device = "/dev/null",
                                  .limits_file_size = true,
                                  .limits_address_space = !sanitized()};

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
