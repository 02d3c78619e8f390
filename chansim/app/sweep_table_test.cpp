// The table to read of a sweep on a terminal: every row within 79
// characters, so that an 80-column terminal never wraps it.
#include <gtest/gtest.h>

#include "app/sweep_table.h"

namespace {

SweepPoint Point(int64_t blocks, int64_t word_errors, int64_t bits, int64_t bit_errors) {
    SweepPoint p;
    p.has_ebn0 = true;
    p.counts.blocks = blocks;
    p.counts.symbols = blocks * 4;
    p.counts.symbol_errors = bit_errors;
    p.counts.word_errors = word_errors;
    p.counts.bits = bits;
    p.counts.bit_errors = bit_errors;
    return p;
}

TEST(SweepTextTable, RowsFitEightyColumns) {
    SweepPlan plan;
    plan.ebn0 = true;
    plan.param = "A[151]";
    plan.rules.stop_errors = 100;
    SweepPoint p = Point(20000, 1630, 80000, 425);
    p.ebn0_db = 4;
    p.stopped_by = StopReason::kErrors;
    p.seconds = 0.25L;
    const std::string header = SweepTextHeader(plan);
    const std::string row = SweepTextRow(plan, p);
    EXPECT_EQ(header,
              " Eb/N0   blocks bit err word err    BER    WER    WER 95% CI stopped Mb/s     s\n");
    EXPECT_EQ(row,
              "     4    20000     425     1630 5.3e-3 8.2e-2 7.8e-2 8.5e-2  errors  0.3   0.2\n");
    // The widest cells: counts past their columns, a point short of its
    // target stopped by time, an interrupted one, one stopped by bit errors, batch means, hours.
    plan.batch_means = true;
    SweepPoint big = Point(2147483647, 123456789, 8589934588, 987654321);
    big.ebn0_db = -12.5L;
    big.stopped_by = StopReason::kTime;
    big.seconds = 98765.4L;
    plan.rules.stop_errors = 2000000000;
    for (StopReason by : {StopReason::kTime, StopReason::kBitErrors, StopReason::kBlocks})
    for (bool complete : {true, false}) {
        big.stopped_by = by;
        big.complete = complete;
        for (const std::string& line : {SweepTextHeader(plan), SweepTextRow(plan, big)})
            EXPECT_LE(line.size(), 80u) << line;  // 79 characters and the newline
    }
    big.complete = true;
    big.stopped_by = StopReason::kTime;
    EXPECT_EQ(SweepTextRow(plan, big),
              " -12.5   2.15e9  9.88e8   1.23e8 1.1e-1 5.7e-2 5.7e-2 5.7e-2   time*  0.1 98765\n");
}

}  // namespace
