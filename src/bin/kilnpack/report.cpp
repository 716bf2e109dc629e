#include "report.hpp"

#include "escape.hpp"

#include <iomanip>
#include <sstream>

namespace kilnpack {

std::string describe_request(const fernhollow::KilnpackOptions& options)
{
    using fernhollow::quoted_text;
    std::ostringstream out;
    out << "output: " << quoted_text(options.output.string()) << '\n'
        << "profile: " << fernhollow::possible_value(options.profile).name << '\n'
        << "boot-landblock: 0x" << std::uppercase << std::hex << options.boot_landblock << std::dec << " ("
        << options.boot_landblock << ")\n";
    for (const auto& input : options.inputs) {
        out << "input: " << quoted_text(input.path.string());
        if (input.namespace_) out << " namespace " << quoted_text(*input.namespace_);
        out << '\n';
    }
    return out.str();
}

}  // namespace kilnpack
