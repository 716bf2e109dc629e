// kilnpack_docs <folder>: kilnpack's man page and shell completions, from its command definition.
#include "bin/kilnpack/outline_command.hpp"
#include "cli/docs_files.hpp"

int main(int argc, char** argv)
{
    return fernhollow::cli::write_docs(argc, argv, "kilnpack", kilnpack::outline_command());
}
