// The one-line diagnostic form, made as text of its own: whatever the caller's stream is set to (std::hex,
// a width) or whatever locale is global, the numbers are decimal digits and nothing else.
#include <fernhollow-tools/errors.hpp>

#include "tools/escape.hpp"
#include "tools/path_text.hpp"

#include <array>
#include <charconv>
#include <ostream>
#include <string_view>

namespace fernhollow {
namespace {

// A std::string converts implicitly to a path, so this exact overload for text keeps a message
// from being handled as a path.
void append_value(std::string& out, const std::string& text)
{
    out += quoted_text(text);
}

void append_value(std::string& out, const std::filesystem::path& path)
{
    out += quoted_text(path_to_utf8(path));
}

// Declared ahead of the templates below, whose plain calls to append_value see only what is
// declared before them. Argument-dependent lookup would search std for a std::error_code, not this
// unnamed namespace.
void append_value(std::string& out, const std::error_code& error);
void append_value(std::string& out, const DatError& error);
void append_value(std::string& out, const BinaryReadError& error);
void append_value(std::string& out, const TemplateError& error);

template <typename Number>
    requires std::is_integral_v<Number>
void append_value(std::string& out, Number number)
{
    // A 64-bit integer needs at most 20 characters: 18446744073709551615 unsigned, or a minus sign
    // and 19 digits. With 24 there is room for each number printed here, so the error code from
    // to_chars is not examined.
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.begin(), digits.end(), number).ptr;  // decimal, no locale
    out.append(digits.begin(), end);
}

// Holds a reference, not a copy. A temporary given as the value, such as the category text in
// error_code_line, lives until the end of the full expression, so a Field must be used inside the
// call that makes it.
template <typename T>
struct Field {
    std::string_view name;
    const T& value;
};

template <typename... T>
std::string positional(std::string_view name, const T&... fields)
{
    std::string out{name};
    out += '(';
    // The comma fold runs left to right, and the separator is empty only for the first field: the
    // values a.dat and gone give DatOpen("a.dat", "gone").
    std::string_view separator;
    ((out += separator, append_value(out, fields), separator = ", "), ...);
    return out + ')';
}

template <typename... T>
std::string named(std::string_view name, const Field<T>&... fields)
{
    std::string out{name};
    out += " {";
    // Starts as a blank rather than empty, so the first field stands off the brace: TemplateError
    // { message: "x", position: 4 }.
    std::string_view separator = " ";
    ((out += separator, out += fields.name, out += ": ", append_value(out, fields.value), separator = ", "), ...);
    return out + " }";
}

// clang-format off
std::string line(const DatError::Io& e) { return positional("Io", e.error); }
std::string line(const DatError::BinaryRead& e) { return positional("BinaryRead", e.error); }
std::string line(const DatError::NotFound& e) { return positional("NotFound", e.file_id); }
std::string line(const DatError::DuplicateId& e) { return positional("DuplicateId", e.file_id); }
std::string line(const DatError::DuplicateNamespacedId& e)
{
    return named("DuplicateNamespacedId", Field{"namespace", e.namespace_}, Field{"file_id", e.file_id});
}
std::string line(const DatError::InvalidMagic& e) { return positional("InvalidMagic", e.magic); }
std::string line(const DatError::UnsupportedVersion& e) { return positional("UnsupportedVersion", e.version); }
std::string line(const DatError::InvalidNamespace& e) { return positional("InvalidNamespace", e.namespace_); }
std::string line(const DatError::Corruption& e) { return positional("Corruption", e.detail); }
std::string line(const DatError::DecompressionFailed& e) { return positional("DecompressionFailed", e.file_id); }
std::string line(const DatError::PathError& e) { return named("PathError", Field{"path", e.path}, Field{"source", e.source}); }
std::string line(const DatError::Other& e) { return positional("Other", e.message); }

std::string line(const ToolError::DatOpen& e) { return positional("DatOpen", e.path, e.reason); }
// The source is a whole DatError: append_value calls to_string, which picks a line overload again,
// so the inner form nests as source: NotFound(9).
std::string line(const ToolError::DatRead& e) { return named("DatRead", Field{"id", e.id}, Field{"source", e.source}); }
std::string line(const ToolError::QpxWrite& e) { return positional("QpxWrite", e.path, e.reason); }
std::string line(const ToolError::Io& e) { return positional("Io", e.error); }
std::string line(const ToolError::ProgressTemplate& e) { return positional("ProgressTemplate", e.error); }
std::string line(const ToolError::Validation& e) { return positional("Validation", e.message); }
std::string line(const ToolError::AssetDerivation& e) { return positional("AssetDerivation", e.message); }
// clang-format on

std::string error_code_line(const std::error_code& error)
{
    // The category name is a const char*, which converts equally well to std::string and to a
    // path; making it a std::string settles which append_value is called.
    return named("ErrorCode", Field{"category", std::string{error.category().name()}}, Field{"value", error.value()},
                 Field{"message", error.message()});
}

std::string binary_read_line(const BinaryReadError& error)
{
    return named("BinaryReadError", Field{"message", error.message}, Field{"offset", error.offset});
}

std::string template_line(const TemplateError& error)
{
    return named("TemplateError", Field{"message", error.message}, Field{"position", error.position});
}

void append_value(std::string& out, const std::error_code& error)
{
    out += error_code_line(error);
}

void append_value(std::string& out, const DatError& error)
{
    out += to_string(error);
}

void append_value(std::string& out, const BinaryReadError& error)
{
    out += binary_read_line(error);
}

void append_value(std::string& out, const TemplateError& error)
{
    out += template_line(error);
}

}  // namespace

std::string to_string(const ToolError& error)
{
    // std::visit hands the lambda the active alternative with its own type, so the line overload
    // is chosen at compile time. A new alternative needs its own overload, or this does not
    // compile.
    return std::visit([](const auto& variant) { return line(variant); }, error.value);
}

std::string to_string(const DatError& error)
{
    return std::visit([](const auto& variant) { return line(variant); }, error.value);
}

// Written whole, so that a width the stream is given pads the line, as std::format pads it.
std::ostream& operator<<(std::ostream& out, const ToolError& error)
{
    return out << to_string(error);
}

std::ostream& operator<<(std::ostream& out, const DatError& error)
{
    return out << to_string(error);
}

std::ostream& operator<<(std::ostream& out, const BinaryReadError& error)
{
    return out << binary_read_line(error);
}

std::ostream& operator<<(std::ostream& out, const TemplateError& error)
{
    return out << template_line(error);
}

void write_error_code(std::ostream& out, const std::error_code& error)
{
    // Streaming the std::error_code itself would use the standard library's form, generic:2, which
    // leaves out the message.
    out << error_code_line(error);
}

}  // namespace fernhollow
