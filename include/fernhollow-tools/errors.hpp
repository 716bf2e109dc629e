// The errors of the tool library and of the DAT reader, with their one-line diagnostic form. C++20.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>
#include <version>

#if defined(__cpp_lib_format)
#include <format>
#include <string_view>
#endif

namespace fernhollow {

// The binary record reader's failure: what went wrong and where in the record.
struct BinaryReadError {
    std::string message;
    std::uint64_t offset = 0;

    friend bool operator==(const BinaryReadError&, const BinaryReadError&) = default;
};

// The progress display's rejection of a template: what is wrong and at which character.
struct TemplateError {
    std::string message;
    std::size_t position = 0;

    friend bool operator==(const TemplateError&, const TemplateError&) = default;
};

namespace detail {

// Whether T is one of the alternatives of the variant V.
template <typename T, typename V>
inline constexpr bool is_alternative = false;
template <typename T, typename... Alternatives>
inline constexpr bool is_alternative<T, std::variant<Alternatives...>> = (std::is_same_v<T, Alternatives> || ...);

}  // namespace detail

// An error is made from any of its variants: DatError e = DatError::NotFound{9}; and compares member by member.
struct DatError {
    struct Io {
        std::error_code error;
        friend bool operator==(const Io&, const Io&) = default;
    };
    struct BinaryRead {
        BinaryReadError error;
        friend bool operator==(const BinaryRead&, const BinaryRead&) = default;
    };
    struct NotFound {
        std::uint32_t file_id;
        friend bool operator==(const NotFound&, const NotFound&) = default;
    };
    struct DuplicateId {
        std::uint32_t file_id;
        friend bool operator==(const DuplicateId&, const DuplicateId&) = default;
    };
    struct DuplicateNamespacedId {
        std::string namespace_;
        std::uint32_t file_id;
        friend bool operator==(const DuplicateNamespacedId&, const DuplicateNamespacedId&) = default;
    };
    struct InvalidMagic {
        std::string magic;
        friend bool operator==(const InvalidMagic&, const InvalidMagic&) = default;
    };
    struct UnsupportedVersion {
        std::uint32_t version;
        friend bool operator==(const UnsupportedVersion&, const UnsupportedVersion&) = default;
    };
    struct InvalidNamespace {
        std::string namespace_;
        friend bool operator==(const InvalidNamespace&, const InvalidNamespace&) = default;
    };
    struct Corruption {
        std::string detail;
        friend bool operator==(const Corruption&, const Corruption&) = default;
    };
    struct DecompressionFailed {
        std::uint32_t file_id;
        friend bool operator==(const DecompressionFailed&, const DecompressionFailed&) = default;
    };
    struct PathError {
        std::filesystem::path path;
        std::error_code source;
        friend bool operator==(const PathError&, const PathError&) = default;
    };
    struct Other {
        std::string message;
        friend bool operator==(const Other&, const Other&) = default;
    };

    using Value = std::variant<Io, BinaryRead, NotFound, DuplicateId, DuplicateNamespacedId, InvalidMagic,
                               UnsupportedVersion, InvalidNamespace, Corruption, DecompressionFailed, PathError, Other>;

    // Implicit: each variant is a DatError.
    template <typename Variant>
        requires detail::is_alternative<std::remove_cvref_t<Variant>, Value>
    DatError(Variant&& variant) : value(std::forward<Variant>(variant))
    {
    }

    Value value;

    friend bool operator==(const DatError&, const DatError&) = default;
};

// An error is made from any of its variants: return std::unexpected(ToolError::Validation{"..."}); and
// compares member by member.
struct ToolError {
    struct DatOpen {
        std::filesystem::path path;
        std::string reason;
        friend bool operator==(const DatOpen&, const DatOpen&) = default;
    };
    struct DatRead {
        std::uint32_t id;
        DatError source;
        friend bool operator==(const DatRead&, const DatRead&) = default;
    };
    struct QpxWrite {
        std::filesystem::path path;
        std::string reason;
        friend bool operator==(const QpxWrite&, const QpxWrite&) = default;
    };
    struct Io {
        std::error_code error;
        friend bool operator==(const Io&, const Io&) = default;
    };
    struct ProgressTemplate {
        TemplateError error;
        friend bool operator==(const ProgressTemplate&, const ProgressTemplate&) = default;
    };
    struct Validation {
        std::string message;
        friend bool operator==(const Validation&, const Validation&) = default;
    };
    struct AssetDerivation {
        std::string message;
        friend bool operator==(const AssetDerivation&, const AssetDerivation&) = default;
    };

    using Value = std::variant<DatOpen, DatRead, QpxWrite, Io, ProgressTemplate, Validation, AssetDerivation>;

    // Implicit: each variant is a ToolError.
    template <typename Variant>
        requires detail::is_alternative<std::remove_cvref_t<Variant>, Value>
    ToolError(Variant&& variant) : value(std::forward<Variant>(variant))
    {
    }

    Value value;

    friend bool operator==(const ToolError&, const ToolError&) = default;
};

// One line each. Tuple-like variants print as Name(a, b), variants with named fields as
// Name { field: value }; texts and paths in double quotes, escaped; numbers in decimal.
std::ostream& operator<<(std::ostream& out, const ToolError& error);
std::ostream& operator<<(std::ostream& out, const DatError& error);
std::ostream& operator<<(std::ostream& out,
                         const BinaryReadError& error);  // BinaryReadError { message: "..", offset: 4 }
std::ostream& operator<<(std::ostream& out,
                         const TemplateError& error);  // TemplateError { message: "..", position: 4 }

// The same line as a string.
std::string to_string(const ToolError& error);
std::string to_string(const DatError& error);

// An operating-system error as ErrorCode { category: "generic", value: 2, message: "No such file or directory" }.
void write_error_code(std::ostream& out, const std::error_code& error);

// The error as a person reads it, rather than the diagnostic form: one sentence without its full stop,
// every text the error carries escaped, names (paths, namespaces) in double quotes, ids in hexadecimal:
// "cannot derive an asset: no palette".
std::string sentence(const ToolError& error);

// What a DatError says of the archive it is about, as the rest of a sentence whose subject names that
// archive: "input \"a.dat\" " + predicate(error) reads "input "a.dat" is truncated: its header says ...".
std::string predicate(const DatError& error);

}  // namespace fernhollow

#if defined(__cpp_lib_format)
// std::format("{}", error): the one-line diagnostic form; a string's width and fill apply.
template <>
struct std::formatter<fernhollow::ToolError> : std::formatter<std::string_view> {
    template <typename FormatContext>
    auto format(const fernhollow::ToolError& error, FormatContext& context) const
    {
        return std::formatter<std::string_view>::format(fernhollow::to_string(error), context);
    }
};

template <>
struct std::formatter<fernhollow::DatError> : std::formatter<std::string_view> {
    template <typename FormatContext>
    auto format(const fernhollow::DatError& error, FormatContext& context) const
    {
        return std::formatter<std::string_view>::format(fernhollow::to_string(error), context);
    }
};
#endif
