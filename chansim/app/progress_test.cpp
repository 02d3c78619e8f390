#include "app/progress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Progress, DurationTexts) {
    const std::pair<long double, const char*> cases[] = {
        {0.0L, "0 s"},           {59.4L, "59 s"},         {59.6L, "1 min 0 s"},
        {3599.0L, "59 min 59 s"}, {3600.0L, "1 h 0 min"}, {12345.0L, "3 h 25 min"},
    };
    for (const auto& c : cases) {
        char text[48];
        DurationText(c.first, text, sizeof text);
        EXPECT_EQ(std::string(text), c.second) << static_cast<double>(c.first);
    }
}

TEST(Progress, TimeLeftFollowsTheErrorRule) {
    ProgressDisplay d;
    d.total_blocks = 2147483647;
    d.error_target = 100;
    // 25 errors in 1000 blocks, 1000 blocks/s: 75 more need 3000 blocks.
    EXPECT_DOUBLE_EQ(static_cast<double>(SecondsLeft(d, {1000, 25, 1.0L})), 3.0);
    // The target met: nothing left.
    EXPECT_DOUBLE_EQ(static_cast<double>(SecondsLeft(d, {1000, 120, 1.0L})), 0.0);
    // No error yet and no block limit: not known, unless a time limit ends it.
    EXPECT_LT(SecondsLeft(d, {1000, 0, 1.0L}), 0.0L);
    d.time_limit = 5.0L;
    EXPECT_DOUBLE_EQ(static_cast<double>(SecondsLeft(d, {1000, 0, 1.0L})), 4.0);
    // The block limit comes first when it is nearer than the errors.
    ProgressDisplay b;
    b.total_blocks = 2000;
    b.error_target = 100;
    EXPECT_DOUBLE_EQ(static_cast<double>(SecondsLeft(b, {1000, 1, 1.0L})), 1.0);
    // Without an error rule: the blocks left.
    b.error_target = 0;
    EXPECT_DOUBLE_EQ(static_cast<double>(SecondsLeft(b, {500, 1, 1.0L})), 3.0);
}

TEST(Progress, LinesOfARunAndOfASweepPointCutToTheWidth) {
    ProgressDisplay run;
    run.total_blocks = 4000;
    EXPECT_EQ(ProgressText(run, {1000, 7, 2.0L}, 200),
              "chansim: 1000 of 4000 blocks, 500 blocks/s, 6 s left, 7 word errors");
    EXPECT_EQ(ProgressText(run, {1000, 7, 2.0L}, 22), "chansim: 1000 of 4000");
    ProgressDisplay point;
    point.total_blocks = 2147483647;
    point.point = 2;
    point.points = 5;
    point.point_label = "Eb/N0 4 dB";
    point.error_target = 100;
    // 50 of 100 errors after 10 s: 10 s more; three later points of 20 s.
    EXPECT_EQ(ProgressText(point, {5000, 50, 10.0L}, 300),
              "chansim: point 2 of 5, Eb/N0 4 dB: 5000 blocks, 50 of 100 word errors, 500 "
              "blocks/s, point 10 s left, sweep 1 min 10 s left");
    for (int columns : {1, 2, 30, 80}) {
        const std::string line = ProgressText(point, {5000, 50, 10.0L}, columns);
        EXPECT_EQ(line.size(), static_cast<size_t>(columns - 1)) << columns;
    }
}

}  // namespace
