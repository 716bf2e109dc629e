/*
 * Pins the exact text and the equality rules of the error types. Tables pair an error with the one
 * line that to_string must give for it, and later cases send errors through operator<<,
 * std::format, a hexadecimal stream and a digit-grouping global locale to show that the line does
 * not change. Further cases cover conversion from a variant, member-by-member comparison, and the
 * wording that sentence and predicate give. One error code and its expected form are shared by the
 * tables.
 */
#include <fernhollow-tools/errors.hpp>

#include <doctest/doctest.h>

#include <expected>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>
#include <version>

using fernhollow::DatError;
using fernhollow::ToolError;

namespace {

// std::make_error_code on a std::errc gives the generic category, not the system one; the form
// below and the comparison cases depend on that.
const std::error_code not_found = std::make_error_code(std::errc::no_such_file_or_directory);
const std::string not_found_form =
    R"(ErrorCode { category: "generic", value: 2, message: "No such file or directory" })";

}  // namespace

TEST_CASE("ToolError: one line per variant")
{
    // The rows cover both layouts and their nesting: DatRead names its fields while the NotFound
    // inside it does not. The id 4294967295 is the largest a std::uint32_t holds, so a detour
    // through a signed 32-bit integer would show as -1.
    const std::vector<std::pair<ToolError, std::string>> table{
        {ToolError{ToolError::DatOpen{"portal.dat", "permission denied"}},
         R"(DatOpen("portal.dat", "permission denied"))"},
        {ToolError{ToolError::DatRead{7, DatError{DatError::NotFound{9}}}}, "DatRead { id: 7, source: NotFound(9) }"},
        {ToolError{ToolError::QpxWrite{"out/bundle.qpx", "disk full"}}, R"(QpxWrite("out/bundle.qpx", "disk full"))"},
        {ToolError{ToolError::Io{not_found}}, "Io(" + not_found_form + ")"},
        {ToolError{ToolError::ProgressTemplate{{"unclosed brace", 4}}},
         R"(ProgressTemplate(TemplateError { message: "unclosed brace", position: 4 }))"},
        {ToolError{ToolError::Validation{"abc"}}, R"(Validation("abc"))"},
        {ToolError{ToolError::AssetDerivation{"no palette"}}, R"(AssetDerivation("no palette"))"},
        {ToolError{ToolError::DatRead{4294967295U, DatError{DatError::DuplicateNamespacedId{"eor/portal", 5}}}},
         R"(DatRead { id: 4294967295, source: DuplicateNamespacedId { namespace: "eor/portal", file_id: 5 } })"},
    };
    for (const auto& [error, form] : table) CHECK(fernhollow::to_string(error) == form);
}

TEST_CASE("DatError: one line per variant")
{
    // Two rows sit on edges: file id 0 must still print a digit, and an empty message must still
    // print its pair of quotes.
    const std::vector<std::pair<DatError, std::string>> table{
        {DatError{DatError::Io{not_found}}, "Io(" + not_found_form + ")"},
        {DatError{DatError::BinaryRead{{"unexpected end of record", 12}}},
         R"(BinaryRead(BinaryReadError { message: "unexpected end of record", offset: 12 }))"},
        {DatError{DatError::NotFound{9}}, "NotFound(9)"},
        {DatError{DatError::DuplicateId{10}}, "DuplicateId(10)"},
        {DatError{DatError::DuplicateNamespacedId{"eor/portal", 5}},
         R"(DuplicateNamespacedId { namespace: "eor/portal", file_id: 5 })"},
        {DatError{DatError::InvalidMagic{"QPX0"}}, R"(InvalidMagic("QPX0"))"},
        {DatError{DatError::UnsupportedVersion{3}}, "UnsupportedVersion(3)"},
        {DatError{DatError::InvalidNamespace{"eor//portal"}}, R"(InvalidNamespace("eor//portal"))"},
        {DatError{DatError::Corruption{"bad block chain"}}, R"(Corruption("bad block chain"))"},
        {DatError{DatError::DecompressionFailed{0}}, "DecompressionFailed(0)"},
        {DatError{DatError::PathError{"a/b.dat", not_found}},
         R"(PathError { path: "a/b.dat", source: )" + not_found_form + " }"},
        {DatError{DatError::Other{""}}, R"(Other(""))"},
    };
    for (const auto& [error, form] : table) CHECK(fernhollow::to_string(error) == form);
}

TEST_CASE("diagnostics escape texts and paths and stay on one line")
{
    // A name that is not Unicode: a stray byte where paths are bytes, an unpaired surrogate where UTF-16.
    const std::pair<std::filesystem::path, std::string> unreadable_name =
        sizeof(std::filesystem::path::value_type) == 1
            ? std::pair{std::filesystem::path{"dir/\xFF.dat"}, std::string{R"(\xff)"}}
            : std::pair{std::filesystem::path{std::wstring{L"dir/"} + static_cast<wchar_t>(0xD800) + L".dat"},
                        std::string{R"(\xed\xa0\x80)"}};
    const std::vector<std::pair<ToolError, std::string>> table{
        {ToolError{ToolError::Validation{R"(say "hi" \ bye)"}}, R"(Validation("say \"hi\" \\ bye"))"},
        {ToolError{ToolError::Validation{"line\nbreak\ttab\x1b[31m"}}, R"(Validation("line\nbreak\ttab\u{1b}[31m"))"},
        {ToolError{ToolError::DatOpen{unreadable_name.first, "bad\rname"}},
         R"(DatOpen("dir/)" + unreadable_name.second + R"(.dat", "bad\rname"))"},
        {ToolError{ToolError::DatRead{1, DatError{DatError::Corruption{"\"quoted\""}}}},
         R"(DatRead { id: 1, source: Corruption("\"quoted\"") })"},
    };
    for (const auto& [error, form] : table) {
        const auto text = fernhollow::to_string(error);
        CHECK(text == form);
        CHECK(text.find('\n') == std::string::npos);
    }
}

TEST_CASE("to_string and operator<< give the same line")
{
    // The path holds a newline and sits two levels down, so nested text has to come out escaped
    // through the stream operator too.
    const ToolError error = ToolError::DatRead{1, DatError::PathError{"a\nb.dat", not_found}};
    std::ostringstream out;
    out << error;
    CHECK(out.str() == fernhollow::to_string(error));
    const DatError dat_error = DatError::Corruption{"bad\tblock"};
    // Empties the buffer so that the second comparison sees dat_error's line alone, without the
    // ToolError's text in front.
    out.str("");
    out << dat_error;
    CHECK(out.str() == fernhollow::to_string(dat_error));
}

namespace {

// Groups digits in threes with a comma, as many a locale does.
struct Grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    // The character with value 3, not the digit: a group size, whose last entry repeats for the
    // digits further left. An integer streamed directly would read 1,234,567.
    std::string do_grouping() const override { return "\3"; }
};

// A global locale for the lifetime of this object, the classic one restored after.
class GlobalLocale {
public:
    // std::locale::global returns the locale it replaces, and previous_ keeps that one for the
    // destructor, which also runs when an exception leaves the test case early.
    explicit GlobalLocale(const std::locale& locale) : previous_{std::locale::global(locale)} {}
    // A copy would restore the same locale a second time, at the end of its own lifetime, and
    // could undo a later change.
    GlobalLocale(const GlobalLocale&) = delete;
    GlobalLocale& operator=(const GlobalLocale&) = delete;
    ~GlobalLocale() { std::locale::global(previous_); }

private:
    std::locale previous_;
};

}  // namespace

TEST_CASE("the diagnostic form is decimal whatever the stream is set to and whatever the global locale")
{
    const ToolError error = ToolError::DatRead{4294967295U, DatError::NotFound{255}};
    const std::string form = "DatRead { id: 4294967295, source: NotFound(255) }";
    std::ostringstream hex_stream;
    // The manipulators stay set on the stream, so a number inserted straight into it would come
    // out as 0XFF for 255 and 0X1000 for 4096. The digits are made before the stream sees them.
    hex_stream << std::hex << std::showbase << std::uppercase << error << ' ' << DatError{DatError::DuplicateId{4096}};
    CHECK(hex_stream.str() == form + " DuplicateId(4096)");

    // The locale takes ownership of the facet and deletes it with the last locale that uses it.
    // The named object must live through the checks below, as its destructor puts the former
    // locale back.
    const GlobalLocale grouping{std::locale{std::locale::classic(), new Grouping}};
    CHECK(fernhollow::to_string(error) == form);
    CHECK(fernhollow::to_string(ToolError::ProgressTemplate{{"x", 1234567}}) ==
          R"(ProgressTemplate(TemplateError { message: "x", position: 1234567 }))");
    std::ostringstream grouped;  // made under the grouping locale, which it takes
    // std::setw holds for one insertion, so it comes after the blank and pads just the last error.
    // NotFound(1000) has 14 characters, which leaves 46 dots, and left alignment puts them behind
    // the text. A grouped 1,000 would take one dot away.
    grouped << error << ' ' << std::setw(60) << std::left << std::setfill('.') << DatError{DatError::NotFound{1000}};
    CHECK(grouped.str() == form + " NotFound(1000)..............................................");
}

namespace {

std::expected<int, ToolError> refuse()
{
    // std::unexpected carries a Validation here, and the return converts it to the ToolError that
    // std::expected holds; this compiles only while that conversion is implicit.
    return std::unexpected(ToolError::Validation{"refused"});
}

}  // namespace

TEST_CASE("errors are made from any of their variants, and the spelled-out form still works")
{
    static_assert(std::is_convertible_v<ToolError::Validation, ToolError>);
    static_assert(std::is_convertible_v<DatError::NotFound, DatError>);
    static_assert(!std::is_convertible_v<DatError::NotFound, ToolError>);  // only a ToolError's own variants
    static_assert(!std::is_convertible_v<std::string, ToolError>);

    // The inner NotFound becomes a DatError and the outer DatRead a ToolError, one implicit
    // conversion at each level.
    const ToolError short_form = ToolError::DatRead{7, DatError::NotFound{9}};
    const ToolError spelled_out{ToolError::DatRead{7, DatError{DatError::NotFound{9}}}};
    CHECK(short_form == spelled_out);
    CHECK(fernhollow::to_string(short_form) == "DatRead { id: 7, source: NotFound(9) }");
    CHECK(refuse().error() == ToolError{ToolError::Validation{"refused"}});
}

TEST_CASE("errors compare member by member: variant, then each field as what it is")
{
    const auto other_error = std::make_error_code(std::errc::permission_denied);
    // Equality looks at values, not at printed text: a//b.dat and a/b.dat print differently but
    // have the same path elements. The ENOENT pair matches in both value and category.
    const std::vector<std::pair<ToolError, ToolError>> equal{
        {ToolError::Validation{"abc"}, ToolError::Validation{"abc"}},
        {ToolError::DatOpen{"a//b.dat", "gone"}, ToolError::DatOpen{"a/b.dat", "gone"}},  // paths as paths
        {ToolError::Io{not_found}, ToolError::Io{std::error_code{ENOENT, std::generic_category()}}},
        {ToolError::ProgressTemplate{{"unclosed", 4}}, ToolError::ProgressTemplate{{"unclosed", 4}}},
        {ToolError::DatRead{1, DatError::PathError{"x.dat", not_found}},
         ToolError::DatRead{1, DatError::PathError{"x.dat", not_found}}},
    };
    for (const auto& [a, b] : equal) {
        CAPTURE(fernhollow::to_string(a));
        CHECK(a == b);
    }
    // Each pair differs in one place, at whatever depth, so a comparison that skipped that place
    // would fail here. The ENOENT pair has equal numbers but different categories, and error codes
    // are equal only if both agree.
    const std::vector<std::pair<ToolError, ToolError>> different{
        {ToolError::Validation{"abc"}, ToolError::AssetDerivation{"abc"}},  // same payload, other variant
        {ToolError::Validation{"abc"}, ToolError::Validation{"abd"}},
        {ToolError::DatOpen{"a.dat", "gone"}, ToolError::QpxWrite{"a.dat", "gone"}},
        {ToolError::DatOpen{"a.dat", "gone"}, ToolError::DatOpen{"A.dat", "gone"}},
        {ToolError::Io{not_found}, ToolError::Io{other_error}},
        {ToolError::Io{not_found}, ToolError::Io{std::error_code{ENOENT, std::system_category()}}},
        {ToolError::ProgressTemplate{{"unclosed", 4}}, ToolError::ProgressTemplate{{"unclosed", 5}}},
        {ToolError::DatRead{1, DatError::NotFound{9}}, ToolError::DatRead{2, DatError::NotFound{9}}},
        {ToolError::DatRead{1, DatError::NotFound{9}}, ToolError::DatRead{1, DatError::DuplicateId{9}}},
        {ToolError::DatRead{1, DatError::BinaryRead{{"short", 3}}},
         ToolError::DatRead{1, DatError::BinaryRead{{"short", 4}}}},
        {ToolError::DatRead{1, DatError::DuplicateNamespacedId{"a", 5}},
         ToolError::DatRead{1, DatError::DuplicateNamespacedId{"b", 5}}},
    };
    for (const auto& [a, b] : different) {
        CAPTURE(fernhollow::to_string(a));
        CAPTURE(fernhollow::to_string(b));
        CHECK(a != b);
    }
}

#if defined(__cpp_lib_format)
TEST_CASE("std::format shows an error's one line, with a string's width and fill")
{
    const ToolError error = ToolError::Validation{"abc"};
    CHECK(std::format("{}", error) == fernhollow::to_string(error));
    CHECK(std::format("{}", DatError{DatError::NotFound{9}}) == "NotFound(9)");
    // Validation("abc") is 17 characters long. A width of 15 is a minimum, so nothing is added or
    // cut; a width of 20 leaves room for three fill characters on the right.
    CHECK(std::format("[{:>15}]", error) == R"([Validation("abc")])");
    CHECK(std::format("[{:*<20}]", error) == R"([Validation("abc")***])");
}
#endif

TEST_CASE("sentence and predicate: every variant in words, every text it carries escaped")
{
    const auto not_found_message = not_found.message();
    // Unlike the decimal diagnostic form, ids are expected here as eight hexadecimal digits. Paths
    // keep their quotes, while reasons and messages are escaped but stand unquoted.
    const std::vector<std::pair<ToolError, std::string>> tool_errors{
        {ToolError::DatOpen{"a\x1b.dat", "denied\n"}, R"(cannot open DAT archive "a\u{1b}.dat": denied\n)"},
        {ToolError::DatRead{0x0100000A, DatError::NotFound{0x0100000B}},
         "cannot read file 0x0100000A: the archive holds no file 0x0100000B"},
        {ToolError::QpxWrite{"out.qpx", "disk full"}, R"(cannot write QPX archive "out.qpx": disk full)"},
        {ToolError::Io{not_found}, "input or output failed: " + not_found_message},
        {ToolError::ProgressTemplate{{"unclosed {\x07", 4}},
         R"(the progress display's template is not valid at character 4: unclosed {\u{07})"},
        {ToolError::Validation{"a\x1b[2J\nb"}, R"(a\u{1b}[2J\nb)"},
        {ToolError::AssetDerivation{"no palette"}, "cannot derive an asset: no palette"},
    };
    for (const auto& [error, said] : tool_errors) CHECK(fernhollow::sentence(error) == said);

    // The expected texts have no subject and leave some of the payload out: BinaryRead's offset 4,
    // the text in InvalidMagic and PathError's path do not appear. The version stays decimal,
    // while file id 9 reads 0x00000009.
    const std::vector<std::pair<DatError, std::string>> dat_errors{
        {DatError::Io{not_found}, "cannot be read: " + not_found_message},
        {DatError::BinaryRead{{"its header says 9 bytes\r", 4}}, R"(is truncated: its header says 9 bytes\r)"},
        {DatError::NotFound{9}, "holds no file 0x00000009"},
        {DatError::DuplicateId{0xFFFFFFFF}, "holds file 0xFFFFFFFF twice"},
        {DatError::DuplicateNamespacedId{"eor/\"p\"", 5},
         R"(holds file 0x00000005, which namespace "eor/\"p\"" already holds)"},
        {DatError::InvalidMagic{"QPX0"}, "is not a DAT archive: no archive signature at offset 0x140"},
        {DatError::UnsupportedVersion{1234},
         "is a DAT archive of an older layout (version 1234); only the last retail client's archives are read"},
        {DatError::InvalidNamespace{"a\tb"}, R"(names namespace "a\tb", which is not valid)"},
        {DatError::Corruption{"loop\x1b"}, R"(is damaged: loop\u{1b})"},
        {DatError::DecompressionFailed{0x04000001},
         "holds file 0x04000001, which cannot be inflated to the length it claims"},
        {DatError::PathError{"a/b.dat", not_found}, "cannot be opened: " + not_found_message},
        {DatError::Other{"\xff"}, R"(cannot be used: \xff)"},
    };
    for (const auto& [error, said] : dat_errors) CHECK(fernhollow::predicate(error) == said);
}
