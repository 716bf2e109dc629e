// kilnpack.exe's and kilndat.exe's application manifests, read back out of the program as Windows reads it.
#include "tools/utf8.hpp"

#include <doctest/doctest.h>

#include <windows.h>

#include <string>
#include <string_view>

namespace {

// Returns the program's manifest as text, or an empty string if it has none, in which case the
// checks for its parts fail.
std::string manifest_of(const std::string& program)
{
    const auto path = fernhollow::wide_from_utf8(program);
    // The flags map the program as data, so its resources can be looked up without running any of
    // its code.
    const HMODULE image =
        ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    REQUIRE(image != nullptr);
    std::string text;
    if (const HRSRC found = ::FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {  // RT_MANIFEST
        const auto* data = static_cast<const char*>(::LockResource(::LoadResource(image, found)));
        // The resource is not ended by a zero, so its length has to come from SizeofResource. The
        // bytes are copied because they belong to the mapped image and go with it at FreeLibrary.
        text.assign(data, ::SizeofResource(image, found));
    }
    ::FreeLibrary(image);
    return text;
}

}  // namespace

TEST_CASE("kilnpack.exe and kilndat.exe: each manifest asks for long paths, UTF-8 as the code page, and no elevation")
{
    // Both programs have to satisfy the same three parts, searched for as exact text.
    for (const std::string program : {KILNPACK_EXECUTABLE, KILNDAT_EXECUTABLE}) {
        const auto manifest = manifest_of(program);
        CAPTURE(program);
        CAPTURE(manifest);
        for (
            const std::string_view part : {
                R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>)",
                R"(<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>)",
                R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
            }) {
            CHECK(manifest.find(part) != std::string::npos);
        }
    }
}
