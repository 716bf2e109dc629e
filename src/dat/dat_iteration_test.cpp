/*
 * Holds coverage_of and last_retail_iteration to fixed tables: each row's runs go in, and the
 * joined runs and the gaps that come out are compared.
 */
#include <fernhollow-tools/dat.hpp>

#include <doctest/doctest.h>

#include <vector>

using fernhollow::DatKind;

TEST_CASE("coverage_of: iterations applied joined in order, and the gaps between them missing")
{
    using Runs = std::vector<fernhollow::DatIterationRun>;
    struct Row {
        Runs runs;
        Runs applied, missing;
    };
    // Runs include both ends, and gaps count from iteration 1 up to the highest one applied: {6,
    // 10} and {1, 5} join to {1, 10}, while {7, 16} alone leaves {1, 6} missing.
    const std::vector<Row> table{
        {{{1, 2072}}, {{1, 2072}}, {}},
        {{{1, 2000}, {2063, 2072}}, {{1, 2000}, {2063, 2072}}, {{2001, 2062}}},
        {{{6, 10}, {1, 5}}, {{1, 10}}, {}},
        {{{7, 16}}, {{7, 16}}, {{1, 6}}},
        {{{20, 20}, {1, 1}, {10, 12}}, {{1, 1}, {10, 12}, {20, 20}}, {{2, 9}, {13, 19}}},
        {{}, {}, {}},
    };
    for (const auto& row : table) {
        const auto coverage = fernhollow::coverage_of({0, false, row.runs});
        CHECK(coverage.applied == row.applied);
        CHECK(coverage.missing == row.missing);
    }
    CHECK(fernhollow::last_retail_iteration(DatKind::Portal) == 2072);
    CHECK(fernhollow::last_retail_iteration(DatKind::Cell) == 982);
    CHECK(fernhollow::last_retail_iteration(DatKind::HighRes) == 497);
    CHECK(fernhollow::last_retail_iteration(DatKind::Local) == 994);
    CHECK_FALSE(fernhollow::last_retail_iteration(DatKind::Unknown));
}
