/*
 * Keeps the wording of the exit statuses and of the request checks in two tables, and builds the
 * manual's prose from them. Each check names the status it fails with, and the manual turns that
 * into a number through the same code() call as the status list, so the two sections agree.
 * Changing a table entry therefore changes the manual with it.
 */
#include "bin/kilnpack/help_texts.hpp"

#include <array>
#include <string>

namespace kilnpack {

std::span<const StatusMeaning> exit_statuses()
{
    // The array is static because the returned span only points at it; a local array would be gone
    // once the function returned. A new entry needs the size raised too, and a size above the
    // number of entries would add blank ones to the manual.
    static constexpr std::array<StatusMeaning, 3> statuses{{
        {ExitStatus::Done, "The request is valid and was printed; or the help or the version was printed."},
        {ExitStatus::Failed,
         "The command line was valid, but an input cannot be read or is no DAT archive that can be, the output "
         "cannot be written where it is, or standard output did not take what was printed. Each problem is one "
         "line on standard error."},
        {ExitStatus::Rejected,
         "The command line or the request was rejected: an option or a value it does not know, the output is "
         "one of the inputs, or two inputs under one namespace hold the same file. The reason is on standard "
         "error; nothing is printed on standard output."},
    }};
    return statuses;
}

std::span<const RequestCheck> request_checks()
{
    // Order matters: the manual lists these entries as they stand and tells the reader that the
    // checks run in this order.
    static constexpr std::array<RequestCheck, 4> checks{{
        {"The command line must match the command: the options it knows with the values they take, and at "
         "least one input and the output.",
         ExitStatus::Rejected},
        {"The output must not be one of the inputs, by its spelling (a.dat and ./a.dat) or as the same file by "
         "another name (an absolute path, a symbolic or hard link).",
         ExitStatus::Rejected},
        {"Each input must be a regular file that opens for reading (a symbolic link to one is fine) and a DAT "
         "archive of the last retail layout whose directory reads whole; and the output must be named, its folder "
         "must exist and be one the user may write into and search, and the output itself may not be a folder. "
         "Every file is checked, and each problem is a line of its own.",
         ExitStatus::Failed},
        {"Inputs given the same explicit namespace must not hold the same file, which the one archive cannot "
         "hold twice.",
         ExitStatus::Rejected},
    }};
    return checks;
}

// Paragraphs and statuses are appended to what the outline already holds, while the examples and
// the options-end example replace it. Calling this twice on one outline would therefore repeat the
// description and the statuses.
void add_manual_texts(fernhollow::cli::CommandOutline& outline)
{
    outline.description.push_back(
        {"kilnpack reads the command line of the converter into a conversion request. Every positional argument "
         "but the last names an input DAT archive, written namespace=path when it needs an explicit namespace; "
         "the last one is always the QPX archive to write."});
    fernhollow::cli::ParagraphOutline checks{
        "It then checks the request, in this order, creating and writing nothing; a check that fails ends it "
        "with the exit status shown:"};
    // Each point is the rule followed by its status in brackets, so a rule's text should end as a
    // sentence and not mention the number itself.
    for (const auto& check : request_checks()) {
        checks.points.push_back(std::string{check.rule} + " (exit status " + std::to_string(code(check.fails_with)) +
                                ")");
    }
    // Moved in only once its points are complete, and between the other two paragraphs, because
    // the description is read in the order of these calls.
    outline.description.push_back(std::move(checks));
    outline.description.push_back(
        {"Last, it prints the request, one fact per line, texts in double quotes with escapes, each input with its "
         "kind, its number of files and its iteration. The conversion itself is done by a separate engine."});
    for (const auto& status : exit_statuses()) {
        outline.exit_statuses.push_back({code(status.status), std::string{status.meaning}});
    }
    // Each pair is a caption and the command line it describes. The second shows two inputs with
    // different namespaces before the one output.
    outline.examples = {
        {"One archive, the default profile:", "kilnpack portal.dat portal.qpx"},
        {"Two archives under explicit namespaces:",
         "kilnpack eor/portal=client_portal.dat eor/cell=client_cell_1.dat bundle.qpx"},
        {"The boot pack for another landblock:", "kilnpack portal.dat boot.qpx --profile boot --boot-landblock 0x7D64"},
    };
    // The input here begins with a dash, so without the "--" before it, it would look like an
    // option.
    outline.options_end_example = "kilnpack -- -old.dat old.qpx";
}

}  // namespace kilnpack
