#include "bin/kilndat/selection.hpp"

#include "cli/suggest.hpp"
#include "hex.hpp"

#include <algorithm>
#include <string_view>

namespace kilndat {
namespace {

// "0x" and one to eight hexadecimal digits.
std::optional<std::uint32_t> id_from(std::string_view text)
{
    if (text.size() > 10 || !(text.starts_with("0x") || text.starts_with("0X"))) return std::nullopt;
    const auto id = fernhollow::read_hex_u32(text.substr(2));
    return id ? std::optional{*id} : std::nullopt;
}

bool looks_like_id(std::string_view text)
{
    return text.starts_with("0x") || text.starts_with("0X");
}

std::expected<IdRange, SelectionError> range_from(const std::string& text)
{
    const auto dash = text.find('-');
    const auto first = id_from(std::string_view{text}.substr(0, dash));
    const auto last = dash == std::string::npos ? first : id_from(std::string_view{text}.substr(dash + 1));
    if (!first || !last) {
        return std::unexpected(
            SelectionError{text, "is no id (0x and up to 8 hexadecimal digits) or range of ids", std::nullopt});
    }
    if (*last < *first) return std::unexpected(SelectionError{text, "ends below where it begins", std::nullopt});
    return IdRange{*first, *last};
}

std::optional<std::string> closest_type(const std::string& given)
{
    std::vector<std::string_view> names;
    for (const auto type : fernhollow::all_types()) names.push_back(fernhollow::type_name(type));
    const auto match = fernhollow::cli::closest_match(given, names);
    return match ? std::optional<std::string>{*match} : std::nullopt;
}

}  // namespace

bool Selection::selects(fernhollow::DatKind kind, std::uint32_t id) const
{
    if (everything()) return true;
    if (std::ranges::any_of(ranges, [id](const IdRange& r) { return id >= r.first && id <= r.last; })) return true;
    return !types.empty() && std::ranges::find(types, fernhollow::type_of(kind, id)) != types.end();
}

std::expected<Selection, SelectionError> parse_selection(std::span<const std::string> texts)
{
    Selection selection;
    for (const auto& text : texts) {
        if (looks_like_id(text)) {
            const auto range = range_from(text);
            if (!range) return std::unexpected(range.error());
            selection.ranges.push_back(*range);
        } else if (const auto type = fernhollow::type_from_name(text)) {
            selection.types.push_back(*type);
        } else {
            return std::unexpected(SelectionError{text, "is no type of file", closest_type(text)});
        }
    }
    return selection;
}

}  // namespace kilndat
