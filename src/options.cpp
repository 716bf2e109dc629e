#include <fernhollow-tools/options.hpp>

#include <ostream>

namespace fernhollow {
namespace {

// Whether a value is a named enumerator: GCC and Clang write a template argument that is one by its name
// ("value = fernhollow::ArchiveProfile::Boot") and any other value as a cast ("value = (...)4"). The
// language has no other way to tell how many enumerators an enumeration has.
template <ArchiveProfile value>
constexpr bool is_enumerator()
{
    const std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::string_view argument = "value = ";
    const auto at = signature.find(argument);
    return at != std::string_view::npos && signature.substr(at + argument.size()).front() != '(';
}

static_assert(is_enumerator<profile_table.back().profile>(), "the check below can tell an enumerator");
static_assert(!is_enumerator<static_cast<ArchiveProfile>(profile_table.size())>(),
              "an enumerator of ArchiveProfile has no row in profile_table");

}  // namespace

std::string_view debug_name(ArchiveProfile profile)
{
    return has_row(profile) ? profile_table[static_cast<std::size_t>(profile)].debug_name : "ArchiveProfile(?)";
}

std::ostream& operator<<(std::ostream& out, ArchiveProfile profile)
{
    return out << debug_name(profile);
}

}  // namespace fernhollow
