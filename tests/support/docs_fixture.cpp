// docs_fixture <folder>: the man page and zsh completion of a made-up command whose texts hold what roff
// and zsh would read as their own syntax (a line beginning with "." or "'", backslashes, brackets,
// colons), so that the tests can see each text come out as written, and each argument where the writer
// puts it.
#include "cli/completion.hpp"
#include "cli/man_page.hpp"
#include "cli/outline.hpp"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>

namespace {

using fernhollow::cli::ArgumentOutline;

fernhollow::cli::CommandOutline odd_outline()
{
    return {
        .about = "Checks that texts come out as written",
        .version_line = "oddtool 1.0",
        .arguments =
            {
                ArgumentOutline{.names = {},
                                .value_name = "IN:[1]\\FILE",
                                .help = ".begins with a dot, as a roff request does",
                                .default_value = {},
                                .possible_values = {},
                                .many_values = true,
                                .ends_command = false,
                                .folder = false,
                                .optional = false},
                ArgumentOutline{.names = {"--mode"},
                                .value_name = "MO:DE",
                                .help = "'begins with a quote; holds a\\b [c] d:e",
                                .default_value = ".dot",
                                .possible_values = {{"a:b", "colon: [bracketed] back\\slash"},
                                                    {"x[1]", std::nullopt},
                                                    {"back\\slash", ".dot first"}},
                                .many_values = false,
                                .ends_command = false,
                                .folder = false,
                                .optional = false},
                ArgumentOutline{.names = {"--level"},
                                .value_name = "LEVEL",
                                .help = "a:b [c] \\d e",
                                .default_value = {},
                                .possible_values = {},
                                .many_values = false,
                                .ends_command = false,
                                .folder = false,
                                .optional = false},
                ArgumentOutline{.names = {"-h", "--help"},
                                .value_name = {},
                                .help = "Print help",
                                .default_value = {},
                                .possible_values = {},
                                .many_values = false,
                                .ends_command = true,
                                .folder = false,
                                .optional = false},
            },
    };
}

bool write(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out{path, std::ios::binary};
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::span arguments{argv, static_cast<std::size_t>(argc)};
    if (arguments.size() != 2) {
        std::cerr << "usage: docs_fixture <folder>\n";
        return 2;
    }
    const std::filesystem::path folder{arguments[1]};
    const auto outline = odd_outline();
    // The page's program name holds more than letters, which its title upper-cases and nothing else.
    const bool written = write(folder / "oddtool.1", fernhollow::cli::man_page(outline, "odd-tool2")) &&
                         write(folder / "_oddtool", fernhollow::cli::zsh_completion(outline, "oddtool"));
    return written ? 0 : 1;
}
