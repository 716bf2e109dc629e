// kilndat_docs <folder>: kilndat's man page and shell completions, from its command definition.
#include "docs_files.hpp"
#include "outline_command.hpp"

int main(int argc, char** argv)
{
    return fernhollow::cli::write_docs(argc, argv, "kilndat", kilndat::outline_command());
}
