// The platform layer's folders and file writes, on whatever platform the tests run.
#include "cli/platform.hpp"
#include "cli/platform_named.hpp"

#include "support/file_contents.hpp"
#include "support/scratch_folder.hpp"

#include <doctest/doctest.h>

#include <cstddef>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fernhollow::cli::platform::Folder;
using Writer = std::error_code (*)(const Folder&, std::string_view, std::span<const std::byte>, bool);

// A member function does not fit the plain function pointer Writer; this passes the call on, so
// that one loop can run both ways.
std::error_code platform_way(const Folder& folder, std::string_view name, std::span<const std::byte> bytes,
                             bool replace)
{
    return folder.write_file_whole(name, bytes, replace);
}

// The platform's way, and the way through a new file of a name of its own, which POSIX systems take where
// they cannot make a file with no name (on Windows the two are one).
const std::vector<std::pair<std::string, Writer>> writers{
    {"the platform's", platform_way},
    {"through a named file", fernhollow::cli::platform::write_file_whole_named},
};

// A view of the text, not a copy: the text has to outlive the write.
std::span<const std::byte> bytes_of(std::string_view text)
{
    return std::as_bytes(std::span{text});
}

// REQUIRE ends the test before a failed result is dereferenced. The move is needed: *folder is an
// lvalue, and Folder cannot be copied.
Folder opened(const fs::path& path)
{
    auto folder = Folder::open(path);
    REQUIRE(folder);
    return std::move(*folder);
}

}  // namespace

TEST_CASE("platform: a file is written whole under its name, and what is there already is kept unless replaced")
{
    for (const auto& [way, write_file_whole] : writers) {
        CAPTURE(way);
        // New for each way, so that the second finds no file of the first. Declared before out,
        // which is therefore closed first: on Windows an open Folder keeps its folder from being
        // removed.
        const fernhollow::tests::ScratchFolder scratch;
        const auto out = opened(fs::path{"made"} / "out");  // made, parents and all
        CHECK(fs::is_directory(fs::path{"made"} / "out"));
        CHECK_FALSE(write_file_whole(out, "a.bin", bytes_of("first"), false));
        CHECK(fernhollow::tests::file_contents(fs::path{"made"} / "out" / "a.bin") == "first");
        // When the name is refused the new bytes are already written elsewhere; the listing below
        // shows that they were dropped.
        CHECK(write_file_whole(out, "a.bin", bytes_of("second"), false) == std::errc::file_exists);
        CHECK(fernhollow::tests::file_contents(fs::path{"made"} / "out" / "a.bin") == "first");
        CHECK_FALSE(write_file_whole(out, "a.bin", bytes_of("second"), true));
        CHECK(fernhollow::tests::file_contents(fs::path{"made"} / "out" / "a.bin") == "second");
        // No bytes, so the writing loop never runs; the file has to be made and named all the
        // same.
        CHECK_FALSE(write_file_whole(out, "empty.bin", {}, false));
        CHECK(fs::file_size(fs::path{"made"} / "out" / "empty.bin") == 0);
        // Nothing else is left beside them: no file of a name of ours, whichever way they were written.
        const std::set<fs::path> expected{"made", fs::path{"made"} / "out", fs::path{"made"} / "out" / "a.bin",
                                          fs::path{"made"} / "out" / "empty.bin"};
        CHECK(scratch.listing() == expected);
        CHECK(out.path_of("a.bin") == fs::path{"made"} / "out" / "a.bin");
    }
}

TEST_CASE("platform: a folder inside one is made or opened, and a link or a file there is refused, not followed")
{
    const fernhollow::tests::ScratchFolder scratch;
    scratch.folder("elsewhere");
    scratch.file("out/plain", "x");
    const auto out = opened("out");
    auto made = out.folder("Texture");
    REQUIRE(made);
    CHECK(fs::is_directory(fs::path{"out"} / "Texture"));
    // Making it fails because it exists, which folder() accepts before it opens a second handle to
    // it.
    CHECK(out.folder("Texture"));  // there already
    CHECK(out.folder("plain").error() == std::errc::not_a_directory);
    // Where links cannot be made these checks are left out and the test goes on. The targets are
    // relative to out, where the links lie.
    if (scratch.directory_symlink("../elsewhere", "out/Linked") && scratch.symlink("../missing", "out/Dangling")) {
        CHECK(out.folder("Linked").error() == std::errc::too_many_symbolic_link_levels);
        CHECK(out.folder("Dangling").error() == std::errc::too_many_symbolic_link_levels);
        CHECK(fs::is_empty("elsewhere"));
        // Neither making nor opening may go through the dangling link and create its target.
        CHECK_FALSE(fs::exists("missing"));
    }
    // Written through the folder's own handle.
    CHECK_FALSE(made->write_file_whole("a.bin", bytes_of("a"), false));
    CHECK(fernhollow::tests::file_contents(fs::path{"out"} / "Texture" / "a.bin") == "a");
}

TEST_CASE("platform: a link at a file's name is never written through, with or without replacing")
{
    for (const auto& [way, write_file_whole] : writers) {
        CAPTURE(way);
        const fernhollow::tests::ScratchFolder scratch;
        scratch.file("secret", "keep");
        const auto out = opened("out");
        // Ends the whole test, not this way alone.
        if (!scratch.symlink("../secret", "out/a.bin")) return;  // no symbolic links here
        CHECK(write_file_whole(out, "a.bin", bytes_of("bytes"), false) == std::errc::file_exists);
        // Were the link followed, the bytes would land in secret, so its contents are checked
        // after both writes.
        CHECK(fernhollow::tests::file_contents("secret") == "keep");
        CHECK_FALSE(write_file_whole(out, "a.bin", bytes_of("bytes"), true));
        CHECK(fernhollow::tests::file_contents("secret") == "keep");
        CHECK_FALSE(fs::is_symlink(fs::path{"out"} / "a.bin"));  // the link itself replaced
        CHECK(fernhollow::tests::file_contents(fs::path{"out"} / "a.bin") == "bytes");
    }
}

TEST_CASE("platform: two writers of one name, both replacing, leave one's bytes whole and nothing else")
{
    for (const auto& [way, write_file_whole] : writers) {
        CAPTURE(way);
        const fernhollow::tests::ScratchFolder scratch;
        const auto out = opened("out");
        // Each a single repeated letter, so that a mixture or a cut-off file equals neither.
        const std::string a(300'000, 'A');
        const std::string b(300'000, 'B');
        for (int round = 0; round < 20; ++round) {
            // Each thread sets its own error_code, read after both joins, so the test itself has
            // no race.
            std::error_code first, second;
            std::thread one{[&] { first = write_file_whole(out, "x.bin", bytes_of(a), true); }};
            std::thread two{[&] { second = write_file_whole(out, "x.bin", bytes_of(b), true); }};
            one.join();
            two.join();
            // Neither may be refused: whichever names its file last replaces the other's. On
            // Windows a rename that meets the other's open file is tried again, up to 100 times in
            // all.
            CHECK_FALSE(first);
            CHECK_FALSE(second);
            const auto written = fernhollow::tests::file_contents(fs::path{"out"} / "x.bin");
            CHECK((written == a || written == b));
        }
        // Twenty rounds of two writers put forty files through other names first; one left behind
        // by any round would still show here.
        CHECK(scratch.listing() == std::set<fs::path>{"out", fs::path{"out"} / "x.bin"});
    }
}
