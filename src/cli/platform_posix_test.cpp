// The POSIX side of the platform layer, where a test can stand in for a stream.
#include "platform.hpp"

#include <doctest/doctest.h>

#include <cerrno>
#include <cstdio>
#include <sys/types.h>

namespace {

// A stream whose every write fails and says nothing about why: errno stays as it was. The C library makes
// it from a function: funopen on macOS and the BSDs, fopencookie on glibc and musl.
#if defined(__APPLE__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
int refuse_silently(void* /*cookie*/, const char* /*data*/, int /*size*/)
{
    return -1;
}

std::FILE* silent_stream()
{
    return ::funopen(nullptr, nullptr, refuse_silently, nullptr, nullptr);
}
#else
ssize_t refuse_silently(void* /*cookie*/, const char* /*data*/, std::size_t /*size*/)
{
    return -1;
}

std::FILE* silent_stream()
{
    return ::fopencookie(nullptr, "w", {nullptr, refuse_silently, nullptr, nullptr});
}
#endif

// Standard output replaced for the lifetime of this object.
class StandardOutputSwap {
public:
    explicit StandardOutputSwap(std::FILE* replacement) : saved_{stdout} { stdout = replacement; }
    StandardOutputSwap(const StandardOutputSwap&) = delete;
    StandardOutputSwap& operator=(const StandardOutputSwap&) = delete;
    ~StandardOutputSwap() { stdout = saved_; }

private:
    std::FILE* saved_;
};

}  // namespace

TEST_CASE("platform::write: a stream that fails without a reason is a failure, whatever errno held before")
{
    std::FILE* const silent = silent_stream();
    REQUIRE(silent != nullptr);
    std::error_code error;
    {
        const StandardOutputSwap swap{silent};
        errno = ENOTTY;  // left by an earlier call, as the C library's own isatty check leaves it
        error = fernhollow::cli::platform::write(fernhollow::cli::platform::Stream::Output, "text\n");
    }
    std::ignore = std::fclose(silent);
    CHECK(error);
    CHECK(error == std::errc::io_error);
}
