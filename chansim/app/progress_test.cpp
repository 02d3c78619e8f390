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

TEST(Progress, LinesOfARunAndOfASweepPointFitTheWidth) {
    ProgressDisplay run;
    run.total_blocks = 4000;
    EXPECT_EQ(ProgressText(run, {1000, 7, 2.0L}, 200),
              "chansim: 1000 of 4000 blocks, 500 blocks/s, 6 s left, 7 word errors");
    // Narrower: shorter words, then the rate, the errors and the blocks go;
    // the time left stays.
    EXPECT_EQ(ProgressText(run, {1000, 7, 2.0L}, 60),
              "chansim: 1000/4000 blocks, 7 errors, 500 blocks/s, 6s left");
    EXPECT_EQ(ProgressText(run, {1000, 7, 2.0L}, 50), "chansim: 1000/4000 blocks, 7 errors, 6s left");
    EXPECT_EQ(ProgressText(run, {1000, 7, 2.0L}, 40), "chansim: 1000/4000 blocks, 6s left");
    EXPECT_EQ(ProgressText(run, {1000, 7, 2.0L}, 30), "chansim: 1000 blocks, 6s left");
    EXPECT_EQ(ProgressText(run, {1000, 7, 2.0L}, 22), "chansim: 6s left");
    EXPECT_EQ(ProgressText(run, {1000, 7, 2.0L}, 10), "chansim: ");
    ProgressDisplay big;
    big.total_blocks = 2000000000;
    EXPECT_EQ(ProgressText(big, {123456789, 4321, 3725.0L}, 80),
              "chansim: 123456789/2000000000 blocks, 4321 errors, 33143 blocks/s, 15h43m left");
    EXPECT_EQ(ProgressText(big, {123456789, 4321, 3725.0L}, 40),
              "chansim: 123456789 blocks, 15h43m left");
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
    // At 80 and 40 columns both times left survive.
    EXPECT_EQ(ProgressText(point, {5000, 50, 10.0L}, 80),
              "chansim: point 2/5, Eb/N0 4 dB: 50/100 errors, left: point 10s, sweep 1m10s");
    EXPECT_EQ(ProgressText(point, {5000, 50, 10.0L}, 50), "chansim: point 2/5, 10s left, sweep 1m10s");
    EXPECT_EQ(ProgressText(point, {5000, 50, 10.0L}, 40), "chansim: point 2/5, left 10s/1m10s");
    for (int columns : {1, 2, 20, 30, 40, 80, 120}) {
        const std::string line = ProgressText(point, {5000, 50, 10.0L}, columns);
        EXPECT_LE(line.size(), static_cast<size_t>(columns - 1)) << columns;
        if (columns >= 40) EXPECT_NE(line.find("10s"), std::string::npos) << line;
        if (columns >= 40) EXPECT_NE(line.find("1m10s"), std::string::npos) << line;
    }
    EXPECT_EQ(ProgressText(point, {5000, 50, 10.0L}, 20).size(), 19u);
}

}  // namespace
