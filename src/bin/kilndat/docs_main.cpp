// kilndat_docs <folder>: kilndat's man page and shell completions, from its command definition.
#include "bin/kilndat/outline_command.hpp"
#include "cli/docs_files.hpp"

int main(int argc, char** argv)
{
    return fernhollow::cli::write_docs(argc, argv, "kilndat", kilndat::outline_command());
}
