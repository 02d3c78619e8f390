#include "console/progress.h"

#include <gtest/gtest.h>

#include <cmath>

#include "console/menu_loop.h"

namespace {

TEST(Progress, CellsAndPercentFromTheFraction) {
    struct Case {
        float current, start, end;
        int cells, percent;
    };
    const Case cases[] = {
        {0, 0, 100, 0, 0},
        {35, 0, 100, 6, 34},  // 0.35f is just below 0.35: 6.9999... and 34.99...
        {0.049f, 0, 1, 0, 4},
        {0.05f, 0, 1, 1, 5},
        {100, 0, 100, 20, 100},
        {150, 0, 100, 20, 100},  // a zone running past the end
        {-5, 0, 100, 0, 0},
        {7, 7, 7, 20, 100},      // an empty range counts as complete
        {-35, 0, -100, 6, 34},   // falling times
        {NAN, 0, 100, 0, 0},
    };
    for (const Case& c : cases) {
        const float f = ProgressFraction(c.current, c.start, c.end);
        EXPECT_EQ(ProgressCells(f), c.cells) << c.current;
        EXPECT_EQ(ProgressPercent(f), c.percent) << c.current;
    }
}

RunSettings Grid(float start, float end, float step) {
    RunSettings s{};
    s.table_start = start;
    s.table_end = end;
    s.table_step = step;
    return s;
}

TEST(TimeGrid, RowCount) {
    EXPECT_EQ(TableRowCount(Grid(0, 100, 10)), 11);  // both ends included
    EXPECT_EQ(TableRowCount(Grid(0, 95, 10)), 10);
    EXPECT_EQ(TableRowCount(Grid(100, 0, 10)), 0);
    EXPECT_EQ(TableRowCount(Grid(0, -100, -10)), 11);
    EXPECT_EQ(TableRowCount(Grid(0, 100, -10)), 0);
    EXPECT_EQ(TableRowCount(Grid(0, 100, 0)), 0);
    EXPECT_EQ(TableRowCount(Grid(5, 5, 1)), 1);
    // 0.1f is a little above 0.1: (1 + 0.1f) / 0.1f is just below 11.
    EXPECT_EQ(TableRowCount(Grid(0, 1, 0.1f)), 10);
    // Far more rows than a 64-bit count holds: counted as the largest.
    EXPECT_EQ(TableRowCount(Grid(0, 3e38f, 1e-38f)), INT64_MAX);
    EXPECT_EQ(TableRowCount(Grid(0, 100, NAN)), 0);
}

}  // namespace
