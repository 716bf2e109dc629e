#include "bin/kilndat/output.hpp"

#include <doctest/doctest.h>

#include <string>
#include <utility>
#include <vector>

TEST_CASE("json_string: valid UTF-8, quotes and backslashes escaped, and nothing raw that a terminal would act on")
{
    const std::vector<std::pair<std::string, std::string>> table{
        {"caf\u00e9 \u6f22\u5b57.dat", "\"caf\u00e9 \u6f22\u5b57.dat\""},
        {R"(a"b\c)", R"("a\"b\\c")"},
        {"tab\there\n", R"("tab\u0009here\u000a")"},
        {"del\x7f", R"("del\u007f")"},
        // A C1 control (CSI, U+009B) starts a terminal's command; U+202E reverses what follows; U+200B shows as
        // nothing: each as JSON's own escape, as the control characters are.
        {"c1 \xC2\x9B", R"("c1 \u009b")"},
        {"\u202Egpj.dat", R"("\u202egpj.dat")"},
        {"Tex\u200Bture", R"("Tex\u200bture")"},
        {"\u2028\u2029", R"("\u2028\u2029")"},
        // A byte that is not UTF-8 becomes U+FFFD, so that the line stays valid whatever a path holds.
        {"a\xFFz", "\"a\xEF\xBF\xBDz\""},
    };
    for (const auto& [text, json] : table) {
        CAPTURE(json);
        CHECK(kilndat::json_string(text) == json);
    }
}
