// The platform layer's file writes, on whatever platform the tests run.
#include "platform.hpp"
#include "platform_named.hpp"

#include "file_contents.hpp"
#include "scratch_folder.hpp"

#include <doctest/doctest.h>

#include <cstddef>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Writer = std::error_code (*)(const fs::path&, std::span<const std::byte>, bool);

// The platform's way, and the way through a named partial file, which POSIX systems take where they
// cannot make a file with no name (on Windows the two are one).
const std::vector<std::pair<std::string, Writer>> writers{
    {"the platform's", fernhollow::cli::platform::write_file_whole},
    {"through a named partial file", fernhollow::cli::platform::write_file_whole_named},
};

std::span<const std::byte> bytes_of(std::string_view text)
{
    return std::as_bytes(std::span{text});
}

}  // namespace

TEST_CASE("platform: a file is written whole under its name, and one already there is kept unless replaced")
{
    for (const auto& [way, write_file_whole] : writers) {
        CAPTURE(way);
        const kilnpack::tests::ScratchFolder scratch;
        scratch.folder("out");
        // In a folder named, and in the current folder (a name with no folder part).
        for (const auto& target : {fs::path{"out"} / "a.bin", fs::path{"b.bin"}}) {
            CAPTURE(target.string());
            CHECK_FALSE(write_file_whole(target, bytes_of("first"), false));
            CHECK(kilnpack::tests::file_contents(target) == "first");

            CHECK(write_file_whole(target, bytes_of("second"), false) == std::errc::file_exists);
            CHECK(kilnpack::tests::file_contents(target) == "first");

            CHECK_FALSE(write_file_whole(target, bytes_of("second"), true));
            CHECK(kilnpack::tests::file_contents(target) == "second");
        }
        CHECK_FALSE(write_file_whole(fs::path{"out"} / "empty.bin", {}, false));
        CHECK(fs::file_size(fs::path{"out"} / "empty.bin") == 0);
        // Nothing else is left beside them: no partial file, whichever way they were written.
        const std::set<fs::path> expected{"out", fs::path{"out"} / "a.bin", fs::path{"out"} / "empty.bin", "b.bin"};
        CHECK(scratch.listing() == expected);

        // A folder that is not there: the system's reason, and nothing made.
        for (const bool replace : {false, true}) {
            CHECK(static_cast<bool>(write_file_whole(fs::path{"missing"} / "c.bin", bytes_of("x"), replace)));
        }
        CHECK(scratch.listing() == expected);
    }
}
