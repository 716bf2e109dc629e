// The POSIX side of the platform layer, where a test can stand in for a stream.
#include "platform.hpp"

#include "platform_facts.hpp"

#include <doctest/doctest.h>

#include <cerrno>
#include <cstdio>

namespace {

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
    std::FILE* const silent = kilnpack::tests::silent_stream();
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
