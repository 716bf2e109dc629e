// kilnpack_docs <folder>: writes what describes kilnpack outside its help, from the command definition
// itself: the manual page and the completion scripts for bash, zsh and fish.
#include "completion.hpp"
#include "man_page.hpp"
#include "outline.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <string>

namespace {

constexpr std::string_view program = "kilnpack";

bool write(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out{path, std::ios::binary};
    out << text;
    if (out.flush()) return true;
    std::cerr << "kilnpack_docs: cannot write " << path << '\n';
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::span arguments{argv, static_cast<std::size_t>(argc)};
    if (arguments.size() != 2) {
        std::cerr << "usage: kilnpack_docs <folder>\n";
        return 2;
    }
    const std::filesystem::path folder{arguments[1]};
    const auto outline = kilnpack::outline_command();
    const bool written = write(folder / "kilnpack.1", kilnpack::man_page(outline, program)) &&
                         write(folder / "kilnpack.bash", kilnpack::bash_completion(outline, program)) &&
                         write(folder / "_kilnpack", kilnpack::zsh_completion(outline, program)) &&
                         write(folder / "kilnpack.fish", kilnpack::fish_completion(outline, program));
    return written ? 0 : 1;
}
