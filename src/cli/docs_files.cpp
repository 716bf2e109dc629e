/*
 * Checks the command line, then writes one program's man page and its three completion scripts
 * into the given folder, which must already exist.
 */
#include "cli/docs_files.hpp"

#include "cli/completion.hpp"
#include "cli/man_page.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <string>

namespace fernhollow::cli {
namespace {

bool write(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out{path, std::ios::binary};
    out << text;
    // Flushing here brings out a failed write before the stream is destroyed; a file that would
    // not open has failed already and ends up here too.
    if (out.flush()) return true;
    std::cerr << "cannot write " << path << '\n';
    return false;
}

}  // namespace

int write_docs(int argc, char** argv, std::string_view program, const CommandOutline& outline)
{
    const std::span arguments{argv, static_cast<std::size_t>(argc)};
    if (arguments.size() != 2) {
        std::cerr << "usage: " << program << "_docs <folder>\n";
        return 2;
    }
    const std::filesystem::path folder{arguments[1]};
    const std::string name{program};
    // The chain stops at the first failure, so files written before it stay and the rest are not
    // attempted.
    const bool written = write(folder / (name + ".1"), man_page(outline, program)) &&
                         write(folder / (name + ".bash"), bash_completion(outline, program)) &&
                         write(folder / ("_" + name), zsh_completion(outline, program)) &&
                         write(folder / (name + ".fish"), fish_completion(outline, program));
    return written ? 0 : 1;
}

}  // namespace fernhollow::cli
