#include "cli.hpp"

#include "escape.hpp"

#include <ostream>

namespace kilnpack {

std::string_view kind_name(CliErrorKind kind)
{
    switch (kind) {
    case CliErrorKind::DisplayHelp: return "DisplayHelp";
    case CliErrorKind::DisplayVersion: return "DisplayVersion";
    case CliErrorKind::MissingRequiredArgument: return "MissingRequiredArgument";
    case CliErrorKind::TooFewValues: return "TooFewValues";
    case CliErrorKind::UnknownArgument: return "UnknownArgument";
    case CliErrorKind::InvalidValue: return "InvalidValue";
    case CliErrorKind::InvalidUtf8: return "InvalidUtf8";
    case CliErrorKind::MissingValue: return "MissingValue";
    case CliErrorKind::RepeatedArgument: return "RepeatedArgument";
    case CliErrorKind::Other: return "Other";
    }
    return "CliErrorKind(?)";
}

std::ostream& operator<<(std::ostream& out, const CliError& error)
{
    return out << "CliError { kind: " << kind_name(error.kind)
               << ", message: " << fernhollow::quoted_text(error.message) << " }";
}

}  // namespace kilnpack
