#include <fernhollow-tools/errors.hpp>

#include "escape.hpp"
#include "path_text.hpp"

#include <ostream>
#include <sstream>

namespace fernhollow {
namespace {

void write_value(std::ostream& out, const std::string& text)
{
    out << quoted_text(text);
}

void write_value(std::ostream& out, const std::filesystem::path& path)
{
    out << quoted_text(path_to_utf8(path));
}

void write_value(std::ostream& out, const std::error_code& error)
{
    write_error_code(out, error);
}

template <typename T>
void write_value(std::ostream& out, const T& value)
{
    out << value;  // numbers in decimal, nested errors in their own form
}

template <typename T>
struct Field {
    std::string_view name;
    const T& value;
};

template <typename... T>
void write_positional(std::ostream& out, std::string_view name, const T&... fields)
{
    out << name << '(';
    std::string_view separator;
    ((out << separator, write_value(out, fields), separator = ", "), ...);
    out << ')';
}

template <typename... T>
void write_named(std::ostream& out, std::string_view name, const Field<T>&... fields)
{
    out << name << " {";
    std::string_view separator = " ";
    ((out << separator << fields.name << ": ", write_value(out, fields.value), separator = ", "), ...);
    out << " }";
}

template <typename Error>
std::string line_of(const Error& error)
{
    std::ostringstream out;
    out << error;
    return out.str();
}

// clang-format off
void write_variant(std::ostream& out, const DatError::Io& e) { write_positional(out, "Io", e.error); }
void write_variant(std::ostream& out, const DatError::BinaryRead& e) { write_positional(out, "BinaryRead", e.error); }
void write_variant(std::ostream& out, const DatError::NotFound& e) { write_positional(out, "NotFound", e.file_id); }
void write_variant(std::ostream& out, const DatError::DuplicateId& e) { write_positional(out, "DuplicateId", e.file_id); }
void write_variant(std::ostream& out, const DatError::DuplicateNamespacedId& e)
{
    write_named(out, "DuplicateNamespacedId", Field{"namespace", e.namespace_}, Field{"file_id", e.file_id});
}
void write_variant(std::ostream& out, const DatError::InvalidMagic& e) { write_positional(out, "InvalidMagic", e.magic); }
void write_variant(std::ostream& out, const DatError::UnsupportedVersion& e) { write_positional(out, "UnsupportedVersion", e.version); }
void write_variant(std::ostream& out, const DatError::InvalidNamespace& e) { write_positional(out, "InvalidNamespace", e.namespace_); }
void write_variant(std::ostream& out, const DatError::Corruption& e) { write_positional(out, "Corruption", e.detail); }
void write_variant(std::ostream& out, const DatError::DecompressionFailed& e) { write_positional(out, "DecompressionFailed", e.file_id); }
void write_variant(std::ostream& out, const DatError::PathError& e)
{
    write_named(out, "PathError", Field{"path", e.path}, Field{"source", e.source});
}
void write_variant(std::ostream& out, const DatError::Other& e) { write_positional(out, "Other", e.message); }

void write_variant(std::ostream& out, const ToolError::DatOpen& e) { write_positional(out, "DatOpen", e.path, e.reason); }
void write_variant(std::ostream& out, const ToolError::DatRead& e)
{
    write_named(out, "DatRead", Field{"id", e.id}, Field{"source", e.source});
}
void write_variant(std::ostream& out, const ToolError::QpxWrite& e) { write_positional(out, "QpxWrite", e.path, e.reason); }
void write_variant(std::ostream& out, const ToolError::Io& e) { write_positional(out, "Io", e.error); }
void write_variant(std::ostream& out, const ToolError::ProgressTemplate& e) { write_positional(out, "ProgressTemplate", e.error); }
void write_variant(std::ostream& out, const ToolError::Validation& e) { write_positional(out, "Validation", e.message); }
void write_variant(std::ostream& out, const ToolError::AssetDerivation& e) { write_positional(out, "AssetDerivation", e.message); }
// clang-format on

}  // namespace

void write_error_code(std::ostream& out, const std::error_code& error)
{
    write_named(out, "ErrorCode", Field{"category", std::string{error.category().name()}},
                Field{"value", error.value()}, Field{"message", error.message()});
}

std::ostream& operator<<(std::ostream& out, const ToolError& error)
{
    std::visit([&out](const auto& variant) { write_variant(out, variant); }, error.value);
    return out;
}

std::ostream& operator<<(std::ostream& out, const DatError& error)
{
    std::visit([&out](const auto& variant) { write_variant(out, variant); }, error.value);
    return out;
}

std::string to_string(const ToolError& error)
{
    return line_of(error);
}

std::string to_string(const DatError& error)
{
    return line_of(error);
}

std::ostream& operator<<(std::ostream& out, const BinaryReadError& error)
{
    write_named(out, "BinaryReadError", Field{"message", error.message}, Field{"offset", error.offset});
    return out;
}

std::ostream& operator<<(std::ostream& out, const TemplateError& error)
{
    write_named(out, "TemplateError", Field{"message", error.message}, Field{"position", error.position});
    return out;
}

}  // namespace fernhollow
