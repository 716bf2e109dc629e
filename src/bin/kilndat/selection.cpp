#include "bin/kilndat/selection.hpp"

#include "cli/suggest.hpp"
#include "tools/escape.hpp"
#include "tools/hex.hpp"
#include "tools/utf8.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <utility>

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

// A number written without its 0x: in hexadecimal, as an id is (eight digits at most), or in decimal.
std::optional<std::string> id_meant(std::string_view text)
{
    if (text.starts_with('-')) {
        const auto digits = text.substr(1);
        if (!digits.empty() && std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
            return "ids are written in hexadecimal after 0x, and none is below 0";
        }
        return std::nullopt;
    }
    if (text.size() <= 8) {
        if (!fernhollow::read_hex_u32(text)) return std::nullopt;
        return "ids are written in hexadecimal after 0x: 0x" + std::string{text};
    }
    std::uint64_t decimal = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || decimal > 0xFFFFFFFFU) return std::nullopt;
        decimal = (decimal * 10) + static_cast<std::uint64_t>(c - '0');
    }
    if (decimal > 0xFFFFFFFFU) return std::nullopt;
    return "ids are written in hexadecimal after 0x: " + std::string{text} + " is " +
           fernhollow::hex_id(static_cast<std::uint32_t>(decimal));
}

std::string code_point(char32_t c)
{
    std::array<char, 16> code{};
    std::snprintf(code.data(), code.size(), "U+%04X", static_cast<unsigned>(c));  // NOLINT: a fixed format
    return code.data();
}

// What tells a text that differs from a type's name only by a character that looks the same: the first
// character where they part, when it is no ASCII one. "Тexture" with a Cyrillic Т looks like Texture.
std::optional<std::string> look_alike(std::string_view given, std::string_view name)
{
    std::size_t at = 0;
    while (at < given.size() && at < name.size() && given[at] == name[at]) ++at;
    const auto differing = fernhollow::decode_utf8(given.substr(at));
    if (!differing || differing->value < 0x80) return std::nullopt;
    const auto meant = at < name.size() ? "'" + std::string{name.substr(at, 1)} + "'" : std::string{"nothing"};
    return "the text has " + code_point(differing->value) + " where " + std::string{name} + " has " + meant;
}

// The first character of the text that a reader cannot see as it is (one that shows as nothing, or
// reorders the text around it), and the text without any such.
std::pair<std::optional<char32_t>, std::string> unseen(std::string_view text)
{
    std::optional<char32_t> first;
    std::string seen;
    while (!text.empty()) {
        const auto decoded = fernhollow::decode_utf8(text);
        const auto length = decoded ? decoded->length : 1;
        if (decoded && fernhollow::escaped_when_shown(decoded->value)) {
            if (!first) first = decoded->value;
        } else {
            seen += text.substr(0, length);
        }
        text.remove_prefix(length);
    }
    return {first, seen};
}

// Words for a text that is no type of file, as far as it looks like something else.
SelectionError no_type(const std::string& text)
{
    SelectionError error{text, "is no type of file", closest_type(text)};
    if (const auto [hidden, seen] = unseen(text); hidden) {
        const auto type = fernhollow::type_from_name(seen);
        error.suggestion = type ? std::optional{std::string{fernhollow::type_name(*type)}} : closest_type(seen);
        error.tip = "the text holds " + code_point(*hidden) + ", which a reader does not see as it is";
    } else if (const auto meant = id_meant(text)) {
        error.tip = meant;
    } else if (text.find_first_of("./\\") != std::string::npos) {
        error.reason = "is no type of file: it looks like an archive, and one archive is read here";
        error.tip = "a selection is ids (0x06001234), ranges of ids and type names";
    } else if (error.suggestion) {
        error.tip = look_alike(text, *error.suggestion);
    }
    return error;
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
            return std::unexpected(no_type(text));
        }
    }
    return selection;
}

}  // namespace kilndat
