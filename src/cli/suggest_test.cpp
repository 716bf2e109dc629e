#include "cli/suggest.hpp"

#include <doctest/doctest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

TEST_CASE("closest_match: plausible typos get the nearest candidate, anything else none")
{
    using Candidates = std::vector<std::string_view>;
    const Candidates profiles{"pruned", "full", "micro", "boot"};
    const Candidates options{"--profile", "--boot-landblock", "--help", "--version"};
    const std::string longest(64, 'a');  // the longest text that may still be a typo
    const std::string longest_typo = longest + "b";
    const std::string too_long = longest + "a";
    const std::string too_long_typo = too_long + "b";
    struct Row {
        std::string given;
        Candidates candidates;
        std::optional<std::string_view> expected;
    };
    const std::vector<Row> table{
        {"ful", profiles, "full"},             // one deletion
        {"fulll", profiles, "full"},           // one insertion
        {"prunde", profiles, "pruned"},        // one swap of neighbours
        {"bac", {"abc"}, "abc"},               // a swap is one edit even where only one is allowed
        {"bax", {"abc"}, std::nullopt},        // a swap and a substitution are two
        {"ba", {"ac"}, std::nullopt},          // two edits that only look like a swap
        {"mcr", profiles, std::nullopt},       // three characters allow one edit only
        {"mcrx", profiles, "micro"},           // four allow two
        {"xxxfull", profiles, std::nullopt},   // leading deletions cost
        {"ll", profiles, std::nullopt},        // leading insertions cost
        {"fl", profiles, std::nullopt},        // insertions cost
        {"fullxxx", profiles, std::nullopt},   // trailing deletions cost
        {"MICRO", profiles, "micro"},          // case alone is no difference at all
        {"Boot", {"boat", "boot"}, "boot"},    // ... and beats a nearer-looking earlier candidate
        {"bo", {"boa", "boo"}, "boa"},         // ties go to the earlier candidate
        {"fuel", {"fueled", "full"}, "full"},  // the nearer candidate, not the first
        {"--verbose", options, std::nullopt},  // unrelated words
        {"--pofile", options, "--profile"},
        {"--prof", options, "--profile"},  // the start of a name
        {"--boot", options, "--boot-landblock"},
        {"mi", profiles, "micro"},
        {"MI", profiles, "micro"},
        {"--", options, std::nullopt},  // the start of every name
        {"b", {"boot", "boat"}, std::nullopt},
        {"microscope", profiles, std::nullopt},  // the candidate is the start of the text, not the other way
        {longest, {longest_typo}, longest_typo},
        {too_long, {too_long_typo}, std::nullopt},
        {"", profiles, std::nullopt},
    };
    for (const auto& row : table) {
        CAPTURE(row.given);
        CHECK(fernhollow::cli::closest_match(row.given, row.candidates) == row.expected);
    }
}
