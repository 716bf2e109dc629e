/*
 * Writes the manual page as roff source from a CommandOutline. man_page appends the sections in
 * their printed order, while the helpers above it format arguments, their entries and the
 * examples. Texts from the outline go through roff(), so that only the requests and font changes
 * written here act as markup. Text must be escaped once, before it is wrapped in markup; a second
 * pass would print the font codes as words.
 */
#include "man_page.hpp"

#include "utf8.hpp"

#include <cstdint>
#include <iomanip>
#include <sstream>

namespace kilnpack {
namespace {

// Text as roff reads it literally: backslashes and hyphens escaped, characters beyond ASCII named by
// code point, a line never starting with a control character.
std::string roff(std::string_view text)
{
    std::ostringstream out;
    // The zero-width \& keeps a text such as ".dat" from being read as a roff request, which would
    // drop it from the page.
    if (text.starts_with('.') || text.starts_with('\'')) out << "\\&";
    while (!text.empty()) {
        // A byte that does not decode becomes U+FFFD with length 1, so the loop still moves
        // forward and ends.
        const auto decoded = fernhollow::decode_utf8(text).value_or(fernhollow::DecodedChar{U'\uFFFD', 1});
        if (decoded.value == U'\\') {
            out << "\\e";
        } else if (decoded.value == U'-') {
            // A bare hyphen may be set as a typographic one, which would spoil an option copied
            // from the page into a shell.
            out << "\\-";
        } else if (decoded.value >= 0x80) {
            // At least four upper-case digits: U+00E9 becomes \[u00E9]. setw holds for one output
            // only, so it is set again for each character.
            out << "\\[u" << std::uppercase << std::hex << std::setw(4) << std::setfill('0')
                << static_cast<std::uint32_t>(decoded.value) << std::dec << ']';
        } else {
            // Only values below 0x80 get here, so the first byte is the whole character.
            out << text.front();
        }
        text.remove_prefix(decoded.length);
    }
    return out.str();
}

std::string bold(std::string_view text)
{
    // Escaping comes first; the font codes around it must reach roff unescaped, and \fR returns to
    // the roman font.
    return "\\fB" + roff(text) + "\\fR";
}

std::string italic(std::string_view text)
{
    return "\\fI" + roff(text) + "\\fR";
}

std::string argument_heading(const ArgumentOutline& argument)
{
    if (argument.positional()) return italic(argument.value_name);
    std::string heading;
    // Names are joined by commas and the value follows in italics, so -x and --long with the value
    // V read "-x, --long V".
    for (const auto& name : argument.names) heading += (heading.empty() ? "" : ", ") + bold(name);
    return argument.takes_value() ? heading + " " + italic(argument.value_name) : heading;
}

std::string argument_entry(const ArgumentOutline& argument)
{
    // .TP takes the next line as the tag and indents what follows. The full stop is added here, so
    // the help text comes without one.
    std::string entry = ".TP\n" + argument_heading(argument) + "\n" + roff(argument.help) + ".\n";
    if (!argument.possible_values.empty()) {
        // .RS indents the list under its argument and must be paired with the .RE below, or later
        // entries would stay indented.
        entry += ".RS\n.PP\nPossible values:\n";
        for (const auto& value : argument.possible_values) {
            entry += ".IP \\(bu 2\n" + bold(value.name);
            if (value.description) entry += ": " + roff(*value.description) + ".";
            entry += "\n";
        }
        entry += ".RE\n";
    }
    // .IP without a tag keeps the default in the entry's indented body, as a paragraph of its own.
    if (!argument.default_value.empty()) entry += ".IP\nDefault: " + bold(argument.default_value) + ".\n";
    return entry;
}

std::string example(std::string_view what, std::string_view command)
{
    // .nf stops line filling so that the command stays as written; .fi turns filling on again for
    // the text after it.
    return ".PP\n" + roff(what) + "\n.PP\n.RS\n.nf\n" + roff(command) + "\n.fi\n.RE\n";
}

}  // namespace

std::string man_page(const CommandOutline& outline, std::string_view program)
{
    std::string upper{program};
    // Changes ASCII letters only, whatever the locale, and leaves the bytes of longer UTF-8
    // characters intact.
    for (auto& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    const auto name = bold(program);
    // The raw string gives section 1 and an empty date, then opens the quote that the piece after
    // the version line closes.
    std::string page = ".TH " + roff(upper) + R"( 1 "" ")" + roff(outline.version_line) + "\" \"User Commands\"\n";
    page += ".nh\n";  // names and paths read wrong when broken at a hyphen

    page += ".SH NAME\n" + roff(program) + " \\- " + roff(outline.about) + "\n";

    page += ".SH SYNOPSIS\n" + name + " [" + italic("OPTIONS") + "]";
    // One pass over the arguments feeds three places: positionals extend the synopsis at once and
    // have their entries kept for the description, while option entries wait for the OPTIONS
    // section.
    std::string arguments;
    std::string options;
    for (const auto& argument : outline.arguments) {
        if (argument.positional()) {
            page += " " + argument_heading(argument);
            arguments += argument_entry(argument);
        } else {
            options += argument_entry(argument);
        }
    }
    page += "\n";

    page += ".SH DESCRIPTION\n" + name + " " +
            roff("reads the command line of the converter into a conversion request. Every positional argument "
                 "but the last names an input DAT archive, written namespace=path when it needs an explicit "
                 "namespace; the last one is always the QPX archive to write.") +
            "\n";
    // A list with no entries leaves out its introduction too; the exit statuses and the
    // environment below follow the same rule with their headings.
    if (!outline.checks.empty()) {
        page += ".PP\n" +
                roff("It then checks the request, in this order, creating and writing nothing; a check that fails "
                     "ends it with the exit status shown:") +
                "\n";
        for (const auto& check : outline.checks) {
            page += ".IP \\(bu 2\n" + roff(check.rule) + " (exit status " + std::to_string(check.exit_status) + ")\n";
        }
    }
    page += ".PP\n" +
            roff("Last, it prints the request, one fact per line, texts in double quotes with escapes, each input "
                 "with its kind, its number of files and its iteration. The conversion itself is done by a "
                 "separate engine.") +
            "\n" + arguments;

    // "--" is written by hand because it is not taken from the outline's arguments.
    page += ".SH OPTIONS\n" + options + ".TP\n" + bold("--") + "\n" +
            roff("Ends the options: every argument after it is a path, even one that begins with -, as in ") +
            bold(std::string{program} + " -- -old.dat old.qpx") + ".\n";

    if (!outline.exit_statuses.empty()) {
        page += ".SH EXIT STATUS\n";
        for (const auto& status : outline.exit_statuses) {
            page += ".TP\n.B " + std::to_string(status.code) + "\n" + roff(status.meaning) + "\n";
        }
    }

    if (!outline.environment.empty()) {
        page += ".SH ENVIRONMENT\n";
        for (const auto& variable : outline.environment) {
            page += ".TP\n" + bold(variable.name) + "\n" + roff(variable.meaning) + "\n";
        }
    }

    page += ".SH EXAMPLES\n" +
            example("One archive, the default profile:", std::string{program} + " portal.dat portal.qpx") +
            example("Two archives under explicit namespaces:",
                    std::string{program} + " eor/portal=client_portal.dat eor/cell=client_cell_1.dat bundle.qpx") +
            example("The boot pack for another landblock:",
                    std::string{program} + " portal.dat boot.qpx --profile boot --boot-landblock 0x7D64");

    page += ".SH AUTHOR\nfernhollow contributors\n";
    return page;
}

}  // namespace kilnpack
