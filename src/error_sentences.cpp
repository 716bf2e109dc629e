// The errors as people read them. Every text an error carries may come from anywhere (an engine, the
// system, an archive), so each is escaped here, whoever made the error.
#include <fernhollow-tools/errors.hpp>

#include "tools/dat_layout.hpp"
#include "tools/escape.hpp"
#include "tools/hex.hpp"
#include "tools/path_text.hpp"

#include <string>
#include <variant>

namespace fernhollow {
namespace {

// The path is made UTF-8 first, so the same quoting serves paths and other texts.
std::string quoted(const std::filesystem::path& path)
{
    return quoted_text(path_to_utf8(path));
}

// Gives the system's words for the error; its number and category are not shown.
std::string system_reason(const std::error_code& error)
{
    return escape_text(error.message());
}

// clang-format off
std::string said(const DatError::Io& e) { return "cannot be read: " + system_reason(e.error); }
// The overloads for DatError begin with a verb and leave out the subject, which the caller puts in
// front, as in "the archive" + " is truncated: ...". A new one has to read on in the same way.
std::string said(const DatError::BinaryRead& e) { return "is truncated: " + escape_text(e.error.message); }
std::string said(const DatError::NotFound& e) { return "holds no file " + hex_id(e.file_id); }
std::string said(const DatError::DuplicateId& e) { return "holds file " + hex_id(e.file_id) + " twice"; }
std::string said(const DatError::DuplicateNamespacedId& e)
{
    return "holds file " + hex_id(e.file_id) + ", which namespace " + quoted_text(e.namespace_) + " already holds";
}
// Nothing is taken from the error itself: the offset shown is the layout's constant for where the
// header lies.
std::string said(const DatError::InvalidMagic& /*error*/)
{
    return "is not a DAT archive: no archive signature at offset " + hex(dat_layout::header_offset);
}
std::string said(const DatError::UnsupportedVersion& e)
{
    return "is a DAT archive of an older layout (version " + std::to_string(e.version) +
           "); only the last retail client's archives are read";
}
std::string said(const DatError::InvalidNamespace& e) { return "names namespace " + quoted_text(e.namespace_) + ", which is not valid"; }
std::string said(const DatError::Corruption& e) { return "is damaged: " + escape_text(e.detail); }
std::string said(const DatError::DecompressionFailed& e)
{
    return "holds file " + hex_id(e.file_id) + ", which cannot be inflated to the length it claims";
}
// The sentence's subject names the archive already: its path is not said twice.
std::string said(const DatError::PathError& e) { return "cannot be opened: " + system_reason(e.source); }
std::string said(const DatError::Other& e) { return "cannot be used: " + escape_text(e.message); }

// From here on the overloads are for ToolError and stand alone, with no subject to be put in
// front.
std::string said(const ToolError::DatOpen& e) { return "cannot open DAT archive " + quoted(e.path) + ": " + escape_text(e.reason); }
// Joins the two kinds: an InvalidMagic inside gives "cannot read file ...: the archive is not a
// DAT archive: ...". What predicate returns has its texts escaped already, so it is not escaped a
// second time here.
std::string said(const ToolError::DatRead& e) { return "cannot read file " + hex_id(e.id) + ": the archive " + predicate(e.source); }
std::string said(const ToolError::QpxWrite& e) { return "cannot write QPX archive " + quoted(e.path) + ": " + escape_text(e.reason); }
std::string said(const ToolError::Io& e) { return "input or output failed: " + system_reason(e.error); }
std::string said(const ToolError::ProgressTemplate& e)
{
    return "the progress display's template is not valid at character " + std::to_string(e.error.position) + ": " +
           escape_text(e.error.message);
}
// The message is the whole sentence, with nothing added, so whoever makes the error has to word it
// to stand alone.
std::string said(const ToolError::Validation& e) { return escape_text(e.message); }
std::string said(const ToolError::AssetDerivation& e) { return "cannot derive an asset: " + escape_text(e.message); }
// clang-format on

}  // namespace

// The overload of said is chosen by the alternative the error holds. An alternative added to the
// variant without an overload of its own stops the build here, not at run time.
std::string sentence(const ToolError& error)
{
    return std::visit([](const auto& variant) { return said(variant); }, error.value);
}

// Gives what follows the subject and not a full sentence: the caller names the archive first, as
// the DatRead overload does.
std::string predicate(const DatError& error)
{
    return std::visit([](const auto& variant) { return said(variant); }, error.value);
}

}  // namespace fernhollow
