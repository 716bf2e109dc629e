// The POSIX side of the platform layer, where a test can stand in for a stream.
#include "cli/platform.hpp"

#include "support/file_contents.hpp"
#include "support/platform_facts.hpp"
#include "support/scratch_folder.hpp"

#include <sys/stat.h>

#include <doctest/doctest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string_view>

namespace {

// Standard output replaced for the lifetime of this object.
class StandardOutputSwap {
public:
    // write() reads stdout at each call and so meets the replacement. Assigning to stdout needs a
    // C library where it is a variable, as in glibc.
    explicit StandardOutputSwap(std::FILE* replacement) : saved_{stdout} { stdout = replacement; }
    StandardOutputSwap(const StandardOutputSwap&) = delete;
    StandardOutputSwap& operator=(const StandardOutputSwap&) = delete;
    ~StandardOutputSwap() { stdout = saved_; }

private:
    // Not owned: the destructor puts the pointer back and closes neither stream.
    std::FILE* saved_;
};

}  // namespace

TEST_CASE("platform::write: a stream that fails without a reason is a failure, whatever errno held before")
{
    std::FILE* const silent = fernhollow::tests::silent_stream();
    REQUIRE(silent != nullptr);
    std::error_code error;
    {
        // The scope ends before fclose, so that stdout never points at a closed stream.
        const StandardOutputSwap swap{silent};
        errno = ENOTTY;  // left by an earlier call, as the C library's own isatty check leaves it
        error = fernhollow::cli::platform::write(fernhollow::cli::platform::Stream::Output, "text\n");
    }
    std::ignore = std::fclose(silent);
    CHECK(error);
    // write() clears errno first, so ENOTTY cannot come back as the reason; with errno still 0
    // after the failure it falls back on io_error.
    CHECK(error == std::errc::io_error);
}

TEST_CASE("platform: a FIFO at a file's name neither stalls the write nor is written into")
{
    const fernhollow::tests::ScratchFolder scratch;
    auto out = fernhollow::cli::platform::Folder::open("out");
    REQUIRE(out);
    // No one reads this FIFO, so a blocking open of it for writing would hang the test.
    REQUIRE(::mkfifo("out/a.bin", 0600) == 0);
    const auto bytes = std::as_bytes(std::span{std::string_view{"bytes"}});
    CHECK(out->write_file_whole("a.bin", bytes, false) == std::errc::file_exists);
    CHECK(std::filesystem::is_fifo("out/a.bin"));
    // The rename takes over the directory entry, so the FIFO goes without having been opened.
    CHECK_FALSE(out->write_file_whole("a.bin", bytes, true));
    CHECK(std::filesystem::is_regular_file("out/a.bin"));
    CHECK(fernhollow::tests::file_contents("out/a.bin") == "bytes");
}

TEST_CASE("platform: files go into the folder that was opened, wherever its path leads since")
{
    const fernhollow::tests::ScratchFolder scratch;
    scratch.folder("elsewhere");
    auto out = fernhollow::cli::platform::Folder::open("out");
    REQUIRE(out);
    auto type = out->folder("Texture");
    REQUIRE(type);
    std::filesystem::rename("out", "moved");
    std::filesystem::create_directory_symlink("elsewhere", "out");
    // A folder of the same name where the old path now leads: a write by path would succeed here,
    // and the last check would find it.
    std::filesystem::create_directory("elsewhere/Texture");
    CHECK_FALSE(type->write_file_whole("a.bin", std::as_bytes(std::span{std::string_view{"a"}}), false));
    CHECK(fernhollow::tests::file_contents("moved/Texture/a.bin") == "a");
    CHECK(std::filesystem::is_empty("elsewhere/Texture"));
}
