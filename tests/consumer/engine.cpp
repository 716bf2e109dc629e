// A conversion engine of its own behind the kilnpack front end (C++23): it "converts" by telling what it
// was given, and fails as an engine's conversion may, by the output's name: fail.qpx with an error,
// control.qpx with an error whose text holds control characters, damaged.qpx with a reader's error that
// does, throw.qpx with an exception, and throw-anything.qpx with something that is not one.
#include <fernhollow-tools/kilnpack.hpp>

#include <iostream>
#include <span>
#include <stdexcept>

int main(int argc, char** argv)
{
    const std::span arguments{argv, static_cast<std::size_t>(argc)};
    return kilnpack::run_program(
        {arguments.begin(), arguments.end()},
        [](const fernhollow::KilnpackOptions& request) -> std::expected<void, fernhollow::ToolError> {
            std::cout << "engine: " << request.inputs.size() << " input(s) into " << request.output.string() << " as "
                      << request.profile << '\n';
            const auto name = request.output.filename();
            if (name == "fail.qpx") return std::unexpected(fernhollow::ToolError::AssetDerivation{"no palette"});
            if (name == "control.qpx") return std::unexpected(fernhollow::ToolError::Validation{"a\x1b[2J\nb"});
            if (name == "damaged.qpx") {
                return std::unexpected(
                    fernhollow::ToolError::DatRead{7, fernhollow::DatError::Corruption{"node\x1b]0;title\x07\nloops"}});
            }
            if (name == "throw.qpx") throw std::runtime_error("out of \x1b[31mmemory\n");
            if (name == "throw-anything.qpx") throw 42;
            return {};
        });
}
