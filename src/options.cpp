#include <fernhollow-tools/options.hpp>

#include <ostream>

namespace fernhollow {

std::string_view debug_name(ArchiveProfile profile)
{
    switch (profile) {
    case ArchiveProfile::Pruned: return "Pruned";
    case ArchiveProfile::Full: return "Full";
    case ArchiveProfile::Micro: return "Micro";
    case ArchiveProfile::Boot: return "Boot";
    }
    return "ArchiveProfile(?)";
}

std::ostream& operator<<(std::ostream& out, ArchiveProfile profile)
{
    return out << debug_name(profile);
}

}  // namespace fernhollow
