/*
 * Turns an outline into one string of roff source, section by section. man_page calls usage for
 * the synopsis and entries for the arguments, which formats each through argument_entry;
 * subcommand_entry reuses both for a subcommand. Outline text passes through roff, directly or
 * inside bold and italic, while the macros around it are added unescaped. The results of roff,
 * bold, italic, argument_heading and usage carry no closing newline, so their callers add it.
 */
#include "cli/man_page.hpp"

#include "tools/utf8.hpp"

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <sstream>

namespace fernhollow::cli {
namespace {

// Text as roff reads it literally: backslashes and hyphens escaped, characters beyond ASCII named by
// code point, a line never starting with a control character.
std::string roff(std::string_view text)
{
    std::ostringstream out;
    // A leading dot or apostrophe would make the line a request; \& prints nothing and takes that
    // first position.
    if (text.starts_with('.') || text.starts_with('\'')) out << "\\&";
    while (!text.empty()) {
        // A byte that does not decode becomes U+FFFD with length 1, so the loop still moves
        // forward and ends.
        const auto decoded = fernhollow::decode_utf8(text).value_or(fernhollow::DecodedChar{U'\uFFFD', 1});
        if (decoded.value == U'\\') {
            out << "\\e";
        } else if (decoded.value == U'-') {
            out << "\\-";
        } else if (decoded.value >= 0x80) {
            // The field width lasts for one output only, so it is set each time, and the base is
            // put back to decimal afterwards: U+00E9 becomes \[u00E9].
            out << "\\[u" << std::uppercase << std::hex << std::setw(4) << std::setfill('0')
                << static_cast<std::uint32_t>(decoded.value) << std::dec << ']';
        } else {
            out << text.front();
        }
        text.remove_prefix(decoded.length);
    }
    return out.str();
}

std::string bold(std::string_view text)
{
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
    for (const auto& name : argument.names) heading += (heading.empty() ? "" : ", ") + bold(name);
    return argument.takes_value() ? heading + " " + italic(argument.value_name) : heading;
}

std::string argument_entry(const ArgumentOutline& argument)
{
    // .TP takes the next line as the tag and what follows as its indented text, so the heading has
    // to stay on one line. The full stop is added here, so help text comes without one.
    std::string entry = ".TP\n" + argument_heading(argument) + "\n" + roff(argument.help) + ".\n";
    // One described value is enough to switch the whole set to a bulleted list.
    const bool described = std::ranges::any_of(
        argument.possible_values, [](const fernhollow::ProfileValue& value) { return value.description.has_value(); });
    if (!argument.possible_values.empty() && !described) {  // names alone: a line of them, not a list
        std::string names;
        for (const auto& value : argument.possible_values) names += (names.empty() ? "" : ", ") + bold(value.name);
        entry += ".IP\nPossible values: " + names + ".\n";
    } else if (!argument.possible_values.empty()) {
        // .RS moves the bullets in under the entry and the .RE after the loop moves back; without
        // the pair, later entries would drift to the right.
        entry += ".RS\n.PP\nPossible values:\n";
        for (const auto& value : argument.possible_values) {
            entry += ".IP \\(bu 2\n" + bold(value.name);
            if (value.description) entry += ": " + roff(*value.description) + ".";
            entry += "\n";
        }
        entry += ".RE\n";
    }
    if (!argument.default_value.empty()) entry += ".IP\nDefault: " + bold(argument.default_value) + ".\n";
    return entry;
}

std::string example(std::string_view what, std::string_view command)
{
    // .nf turns off filling, so the command keeps its line breaks until .fi.
    return ".PP\n" + roff(what) + "\n.PP\n.RS\n.nf\n" + roff(command) + "\n.fi\n.RE\n";
}

std::string usage(const CommandOutline& command, std::string_view program)
{
    std::string line = bold(program);
    if (!command.name.empty()) line += " " + bold(command.name);
    line += " [" + italic("OPTIONS") + "]";
    for (const auto& argument : command.arguments) {
        if (!argument.positional()) continue;
        // An optional argument PATH that takes many values comes out as [PATH...].
        const auto heading = argument_heading(argument) + (argument.many_values ? "..." : "");
        line += " " + (argument.optional ? "[" + heading + "]" : heading);
    }
    return line;
}

std::string paragraphs(const std::vector<ParagraphOutline>& description)
{
    std::string text;
    for (const auto& paragraph : description) {
        text += ".PP\n" + roff(paragraph.text) + "\n";
        for (const auto& point : paragraph.points) text += ".IP \\(bu 2\n" + roff(point) + "\n";
    }
    return text;
}

std::string entries(const CommandOutline& command, bool positional)
{
    std::string text;
    for (const auto& argument : command.arguments) {
        if (argument.positional() == positional) text += argument_entry(argument);
    }
    return text;
}

// A subcommand: its synopsis, what it does, then its arguments and options, indented under it.
std::string subcommand_entry(const CommandOutline& command, std::string_view program)
{
    // Only this command's own arguments are listed; subcommands nested inside it are not followed.
    return ".SS " + roff(command.name) + "\n" + usage(command, program) + "\n.PP\n" + roff(command.about) + ".\n" +
           paragraphs(command.description) + ".RS\n" + entries(command, true) + entries(command, false) + ".RE\n";
}

}  // namespace

std::string man_page(const CommandOutline& outline, std::string_view program)
{
    std::string upper{program};
    for (auto& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    // The quotes keep a version line with spaces as a single .TH argument.
    std::string page = ".TH " + roff(upper) + R"( 1 "" ")" + roff(outline.version_line) + "\" \"User Commands\"\n";
    page += ".nh\n";  // names and paths read wrong when broken at a hyphen

    // Indexers such as those behind whatis and apropos expect this line in the form name \-
    // description.
    page += ".SH NAME\n" + roff(program) + " \\- " + roff(outline.about) + "\n";

    page += ".SH SYNOPSIS\n";
    if (outline.subcommands.empty()) page += usage(outline, program) + "\n";
    // .br starts each subcommand's synopsis on a new line; the program's own usage appears only
    // when it has no subcommands.
    for (const auto& command : outline.subcommands) page += ".br\n" + usage(command, program) + "\n";

    page += ".SH DESCRIPTION\n" + paragraphs(outline.description) + entries(outline, true);
    if (!outline.subcommands.empty()) {
        page += ".SH COMMANDS\n";
        for (const auto& command : outline.subcommands) page += subcommand_entry(command, program);
    }

    page += ".SH OPTIONS\n" + entries(outline, false);
    if (!outline.options_end_example.empty()) {
        page += ".TP\n" + bold("--") + "\n" +
                roff("Ends the options: every argument after it is a path, even one that begins with -, as in ") +
                bold(outline.options_end_example) + ".\n";
    }

    if (!outline.exit_statuses.empty()) {
        page += ".SH EXIT STATUS\n";
        for (const auto& status : outline.exit_statuses) {
            // The meaning gets no added full stop, unlike an argument's help.
            page += ".TP\n.B " + std::to_string(status.code) + "\n" + roff(status.meaning) + "\n";
        }
    }

    if (!outline.environment.empty()) {
        page += ".SH ENVIRONMENT\n";
        for (const auto& variable : outline.environment) {
            page += ".TP\n" + bold(variable.name) + "\n" + roff(variable.meaning) + "\n";
        }
    }

    if (!outline.examples.empty()) {
        page += ".SH EXAMPLES\n";
        for (const auto& [what, command_line] : outline.examples) page += example(what, command_line);
    }

    page += ".SH AUTHOR\nfernhollow contributors\n";
    return page;
}

}  // namespace fernhollow::cli
