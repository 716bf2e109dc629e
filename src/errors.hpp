// The errors of the tool library and of the DAT reader, with their one-line diagnostic form.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <system_error>
#include <variant>

namespace fernhollow {

// The binary record reader's failure: what went wrong and where in the record.
struct BinaryReadError {
    std::string message;
    std::uint64_t offset = 0;
};

// The progress display's rejection of a template: what is wrong and at which character.
struct TemplateError {
    std::string message;
    std::size_t position = 0;
};

struct DatError {
    struct Io {
        std::error_code error;
    };
    struct BinaryRead {
        BinaryReadError error;
    };
    struct NotFound {
        std::uint32_t file_id;
    };
    struct DuplicateId {
        std::uint32_t file_id;
    };
    struct DuplicateNamespacedId {
        std::string namespace_;
        std::uint32_t file_id;
    };
    struct InvalidMagic {
        std::string magic;
    };
    struct UnsupportedVersion {
        std::uint32_t version;
    };
    struct InvalidNamespace {
        std::string namespace_;
    };
    struct Corruption {
        std::string detail;
    };
    struct DecompressionFailed {
        std::uint32_t file_id;
    };
    struct PathError {
        std::filesystem::path path;
        std::error_code source;
    };
    struct Other {
        std::string message;
    };

    std::variant<Io, BinaryRead, NotFound, DuplicateId, DuplicateNamespacedId, InvalidMagic, UnsupportedVersion,
                 InvalidNamespace, Corruption, DecompressionFailed, PathError, Other>
        value;
};

struct ToolError {
    struct DatOpen {
        std::filesystem::path path;
        std::string reason;
    };
    struct DatRead {
        std::uint32_t id;
        DatError source;
    };
    struct QpxWrite {
        std::filesystem::path path;
        std::string reason;
    };
    struct Io {
        std::error_code error;
    };
    struct ProgressTemplate {
        TemplateError error;
    };
    struct Validation {
        std::string message;
    };
    struct AssetDerivation {
        std::string message;
    };

    std::variant<DatOpen, DatRead, QpxWrite, Io, ProgressTemplate, Validation, AssetDerivation> value;
};

// One line each. Tuple-like variants print as Name(a, b), variants with named fields as
// Name { field: value }; texts and paths in double quotes, escaped; numbers in decimal.
std::ostream& operator<<(std::ostream& out, const ToolError& error);
std::ostream& operator<<(std::ostream& out, const DatError& error);
std::ostream& operator<<(std::ostream& out,
                         const BinaryReadError& error);  // BinaryReadError { message: "..", offset: 4 }
std::ostream& operator<<(std::ostream& out,
                         const TemplateError& error);  // TemplateError { message: "..", position: 4 }

// An operating-system error as ErrorCode { category: "generic", value: 2, message: "No such file or directory" }.
void write_error_code(std::ostream& out, const std::error_code& error);

}  // namespace fernhollow
