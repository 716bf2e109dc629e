// What the conversion engine does with the tool library, as C++20 and nothing newer: builds requests and
// errors, compares them, shows them, and reads a profile's name.
#include <fernhollow-tools/errors.hpp>
#include <fernhollow-tools/options.hpp>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <version>

static_assert(__cplusplus == 202002L, "the tool library asks C++20 of its consumers, and this one is C++20");

namespace {

using fernhollow::DatError;
using fernhollow::KilnpackOptions;
using fernhollow::ToolError;

// Failed checks so far. check goes on after a failure, so one run names every broken expectation,
// and main turns a count above zero into EXIT_FAILURE.
int failures = 0;

void check(bool holds, const char* what)
{
    if (holds) return;
    std::cerr << "FAIL: " << what << '\n';
    ++failures;
}

}  // namespace

int main()
{
    // The boot landblock is left out here and written out in the comparison below, which therefore
    // also holds the omitted member to its default, default_boot_landblock.
    const KilnpackOptions options{
        .inputs = {{"client_portal.dat", "eor/portal"}},
        .output = "bundle.qpx",
        .profile = fernhollow::profile_from_name("boot").value_or(fernhollow::default_profile),
    };
    check(options == KilnpackOptions{{{"client_portal.dat", "eor/portal"}},
                                     "bundle.qpx",
                                     fernhollow::ArchiveProfile::Boot,
                                     fernhollow::default_boot_landblock},
          "== on requests");
    check(options != KilnpackOptions{}, "!= on requests");
    check(!fernhollow::profile_from_name("Boot"), "profile names are exact");

    const ToolError error = ToolError::DatRead{7, DatError::NotFound{9}};
    // The error above lets NotFound become a DatError and DatRead a ToolError implicitly; this one
    // names each step. Both must hold the same value, 7 around 9, and so compare equal.
    const ToolError spelled_out{ToolError::DatRead{7, DatError{DatError::NotFound{9}}}};
    check(error == spelled_out, "== on errors, however they were made");
    check(error != ToolError{ToolError::DatRead{7, DatError::NotFound{8}}}, "!= on errors");
    check(fernhollow::to_string(error) == "DatRead { id: 7, source: NotFound(9) }", "to_string");
    std::ostringstream shown;
    shown << error;
    check(shown.str() == fernhollow::to_string(error), "operator<< writes what to_string returns");
#if defined(__cpp_lib_format)
    // Compiled only where the standard library has std::format, which a C++20 compiler's library
    // may lack. The profile prints as Boot though it was read from "boot".
    check(std::format("{} {}", options.profile, error) == "Boot DatRead { id: 7, source: NotFound(9) }", "std::format");
#endif

    std::cout << options.profile << ' ' << error << '\n';
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
