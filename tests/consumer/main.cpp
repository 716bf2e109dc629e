// Builds a request and an error the way the conversion engine does, and checks what they show.
#include <fernhollow-tools/errors.hpp>
#include <fernhollow-tools/options.hpp>

#include <cstdlib>
#include <iostream>
#include <sstream>

int main()
{
    fernhollow::KilnpackOptions options{
        .inputs = {{"client_portal.dat", "eor/portal"}},
        .output = "bundle.qpx",
    };
    const fernhollow::ToolError error{
        fernhollow::ToolError::DatRead{7, fernhollow::DatError{fernhollow::DatError::NotFound{9}}}};

    std::ostringstream shown;
    shown << options.profile << ' ' << error;
    std::cout << shown.str() << '\n';
    const bool as_expected = shown.str() == "Full DatRead { id: 7, source: NotFound(9) }" &&
                             options.boot_landblock == fernhollow::default_boot_landblock;
    return as_expected ? EXIT_SUCCESS : EXIT_FAILURE;
}
