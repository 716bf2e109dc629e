#include "errors.hpp"

#include <doctest/doctest.h>

#include <sstream>
#include <string>
#include <vector>

using fernhollow::DatError;
using fernhollow::ToolError;

namespace {

template <typename Error>
std::string diagnostic(const Error& error)
{
    std::ostringstream out;
    out << error;
    return out.str();
}

const std::error_code not_found = std::make_error_code(std::errc::no_such_file_or_directory);
const std::string not_found_form =
    R"(ErrorCode { category: "generic", value: 2, message: "No such file or directory" })";

}  // namespace

TEST_CASE("ToolError: one line per variant")
{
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
    for (const auto& [error, form] : table) CHECK(diagnostic(error) == form);
}

TEST_CASE("DatError: one line per variant")
{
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
    for (const auto& [error, form] : table) CHECK(diagnostic(error) == form);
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
        const auto text = diagnostic(error);
        CHECK(text == form);
        CHECK(text.find('\n') == std::string::npos);
    }
}
