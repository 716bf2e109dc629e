// A conversion engine of its own behind the kilnpack front end (C++23): it "converts" by telling what it
// was given, and fails for an output named fail.qpx, as an engine's conversion may.
#include <fernhollow-tools/kilnpack.hpp>

#include <iostream>
#include <span>

int main(int argc, char** argv)
{
    const std::span arguments{argv, static_cast<std::size_t>(argc)};
    return kilnpack::run_program(
        {arguments.begin(), arguments.end()},
        [](const fernhollow::KilnpackOptions& request) -> std::expected<void, fernhollow::ToolError> {
            std::cout << "engine: " << request.inputs.size() << " input(s) into " << request.output.string() << " as "
                      << request.profile << '\n';
            if (request.output.filename() == "fail.qpx") {
                return std::unexpected(fernhollow::ToolError::AssetDerivation{"no palette"});
            }
            return {};
        });
}
