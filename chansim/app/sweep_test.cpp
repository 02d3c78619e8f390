#include "app/sweep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "app/sweep_plot.h"

namespace {

ParameterStore Link(int32_t source) {
    ParameterStore P{};
    P.NS = 4;
    P.JU = 16;
    P.M = 200000;
    P.IX = 12345;
    P.V[1] = source;
    P.V[2] = 1;
    P.V[3] = P.V[4] = P.V[6] = P.V[7] = P.V[8] = P.V[9] = 1;
    for (int i = 1; i <= 16; ++i) P.A[i] = Store6(0.0625L);
    // Source 2: a Gauss-Markov process quantised to 16 levels, its state
    // carried from block to block.
    if (source == 2) {
        P.A[1] = Store6(0.5L);
        P.A[2] = Store6(0.3L);
        P.A[3] = Store6(0.9L);
        P.A[5] = Store6(1.0L);
        P.A[6] = Store6(0.0L);
    }
    P.A[171] = Store6(1.0L);
    P.A[151] = Store6(0.45L);
    return P;
}

SweepPoint RunPoint(const ParameterStore& base, const SweepPlan& plan) {
    SweepPoint point;
    EXPECT_FALSE(RunSweepPoint(base, plan, point));
    return point;
}

// A point stopped by its error rule has the same counts on one thread and
// on several, whether its chunks start by jump-ahead or from the state pass.
TEST(SweepPoint, ErrorRuleResultDoesNotDependOnThreads) {
    for (int32_t source : {4, 2}) {
        const ParameterStore P = Link(source);
        std::string reason;
        EXPECT_TRUE(CanSplitRun(P, reason)) << reason;
        SweepPlan plan;
        plan.rules.stop_errors = 300;
        plan.rules.threads = 1;
        const SweepPoint one = RunPoint(P, plan);
        plan.rules.threads = 4;
        const SweepPoint four = RunPoint(P, plan);
        EXPECT_EQ(one.stopped_by, StopReason::kErrors) << source;
        EXPECT_GE(one.counts.word_errors, 300) << source;
        EXPECT_LT(one.counts.blocks, P.M) << source;
        EXPECT_EQ(four.stopped_by, one.stopped_by) << source;
        EXPECT_EQ(four.counts.blocks, one.counts.blocks) << source;
        EXPECT_EQ(four.counts.symbol_errors, one.counts.symbol_errors) << source;
        EXPECT_EQ(four.counts.word_errors, one.counts.word_errors) << source;
        EXPECT_EQ(four.counts.refusals, one.counts.refusals) << source;
        // The stop falls on a chunk boundary of the fixed schedule.
        int64_t done = 0;
        while (done < one.counts.blocks) done += SweepChunk(done, P.M);
        EXPECT_EQ(done, one.counts.blocks) << source;
    }
}

// The chunked point (an error rule that never holds keeps it in chunks)
// equals one run of the same number of blocks.
TEST(SweepPoint, ChunksAddUpToTheWholeRun) {
    ParameterStore P = Link(2);
    P.M = 30000;
    SweepPlan plan;
    plan.rules.threads = 1;
    plan.rules.stop_errors = INT64_MAX;
    const SweepPoint point = RunPoint(P, plan);
    EXPECT_EQ(point.stopped_by, StopReason::kBlocks);
    ParameterStore Q = Link(2);
    Q.M = 30000;
    auto storage = std::make_unique<TrialStorage>();
    RunCounts whole;
    RunControl control;
    EXPECT_FALSE(RunBlockRange(Q, *storage, {1, Q.M}, control, whole));
    EXPECT_EQ(point.counts.blocks, whole.blocks);
    EXPECT_EQ(point.counts.symbol_errors, whole.symbol_errors);
    EXPECT_EQ(point.counts.word_errors, whole.word_errors);
    EXPECT_EQ(point.counts.erasures, whole.erasures);
    EXPECT_EQ(point.counts.refusals, whole.refusals);
}

// The error rule holds at N errors, not N - 1: with the k errors of the
// first chunk, N = k stops after it and N = k + 1 runs a second one; with
// N = 1 the first chunk runs (no error has happened before it).
TEST(SweepPoint, ErrorRuleHoldsAtNErrors) {
    ParameterStore Q = Link(4);
    Q.A[151] = Store6(0.3L);
    ParameterStore alone = Q;  // a run changes its store
    auto storage = std::make_unique<TrialStorage>();
    RunCounts first;
    RunControl control;
    RunBlockRange(alone, *storage, {1, kSweepChunk}, control, first);
    const int64_t k = first.word_errors;
    ASSERT_GE(k, 2);
    const struct {
        int64_t stop_errors;
        int64_t blocks;
    } cases[] = {{1, kSweepChunk}, {k - 1, kSweepChunk}, {k, kSweepChunk},
                 {k + 1, 2 * kSweepChunk}};
    for (const auto& c : cases) {
        SweepPlan plan;
        plan.rules.stop_errors = c.stop_errors;
        const SweepPoint point = RunPoint(Q, plan);
        EXPECT_EQ(point.counts.blocks, c.blocks) << c.stop_errors;
        EXPECT_EQ(point.stopped_by, StopReason::kErrors) << c.stop_errors;
        EXPECT_GE(point.counts.word_errors, c.stop_errors);
    }
}

// The code checks of a sweep: the plain run's tests, a reason instead of
// its report and stop, and no logarithm of a JU that is not positive.
TEST(SweepPoint, CodeChecksGiveAReason) {
    const struct {
        int32_t NS, JU, code;
        bool accepted;
    } cases[] = {
        {4, 16, 1, true}, {0, 16, 1, false}, {5, 16, 1, false}, {4, 0, 1, false},
        {4, -3, 2, false}, {4, 0, 6, false}, {21, 16, 4, false}, {4, 4, 4, true},
    };
    for (const auto& c : cases) {
        ParameterStore P = Link(4);
        P.NS = c.NS;
        P.JU = c.JU;
        P.V[2] = c.code;
        std::string error;
        EXPECT_EQ(CheckSweepCode(P, error), c.accepted) << c.NS << " " << c.JU;
        if (!c.accepted)
            EXPECT_EQ(error, "NS = " + std::to_string(c.NS) + " and JU = " +
                                 std::to_string(c.JU) + " make no code of type V[2] = " +
                                 std::to_string(c.code));
    }
    // A point names the configuration and its value.
    SweepPlan plan;
    plan.config_path = "link.ini";
    plan.param = "NS";
    plan.values = {"0"};
    ParameterStore P;
    std::string error;
    EXPECT_FALSE(PreparePoint(Link(4), plan, 0, P, error));
    EXPECT_EQ(error, "link.ini: point NS = 0: NS = 0 and JU = 16 make no code of type V[2] = 1");
}

TEST(SweepPoint, SymbolSourcesStopOnSymbolErrors) {
    ParameterStore P = Link(5);
    P.A[1] = Store6(0.5L);
    SweepPlan plan;
    plan.symbol_source = true;
    plan.rules.stop_errors = 100;
    const SweepPoint point = RunPoint(P, plan);
    EXPECT_EQ(point.stopped_by, StopReason::kErrors);
    EXPECT_GE(point.counts.symbol_errors, 100);
}

TEST(SweepPoint, TimeLimitStops) {
    ParameterStore P = Link(4);
    P.M = 2000000000;
    P.A[151] = Store6(0.01L);
    SweepPlan plan;
    plan.rules.time_limit = 0.05L;
    const SweepPoint point = RunPoint(P, plan);
    EXPECT_EQ(point.stopped_by, StopReason::kTime);
    EXPECT_LT(point.counts.blocks, P.M);
    EXPECT_LT(point.seconds, 5.0L);
}

TEST(SweepPlot, ScriptQuotesNamesAndDrawsTheTextbookCurve) {
    SweepPlan plan;
    plan.config_path = "it's here.ini";
    plan.ebn0 = true;
    plan.meaning_known = true;
    plan.meaning.code_rate = 1.0L;
    plan.meaning.symbol_energy = 1.0L;
    plan.meaning.antipodal_uncoded = true;
    std::vector<SweepPoint> points(2);
    points[0].value = "0.5";
    points[0].has_ebn0 = true;
    points[0].counts.symbols = 1000;
    points[0].counts.blocks = 250;
    points[0].counts.symbol_errors = 20;
    points[1] = points[0];
    points[1].counts.symbol_errors = 0;  // no place on a log axis
    std::string script, error;
    ASSERT_TRUE(PlotScript(plan, points, PlotOutput{"/tmp/a 'b'.svg", false}, script, error)) << error;
    EXPECT_NE(script.find("set output '/tmp/a ''b''.svg'\n"), std::string::npos) << script;
    EXPECT_NE(script.find("'chansim sweep: it''s here.ini'"), std::string::npos);
    EXPECT_NE(script.find("set terminal svg"), std::string::npos);
    EXPECT_NE(script.find("0.5*erfc(sqrt(10**(x/10.0)))"), std::string::npos);
    EXPECT_NE(script.find(" NaN NaN NaN"), std::string::npos);
    EXPECT_EQ(script.find("word error rate"), std::string::npos);  // no word errors at all

    plan.meaning.antipodal_uncoded = false;
    points[0].counts.symbol_errors = 0;
    EXPECT_FALSE(PlotScript(plan, points, PlotOutput{"x.png", true}, script, error));
    EXPECT_NE(error.find("every rate is 0"), std::string::npos);
}

TEST(SweepPlot, ScriptSaysWhatRanAndMarksShortAndEmptyPoints) {
    SweepPlan plan;
    plan.config_path = "coded.ini";
    plan.param = "A[131]";
    plan.noise = "sum12";
    plan.set_records = {"A[151]=0.4", "IX=7"};
    plan.rules.stop_errors = 100;
    plan.meaning_known = true;
    plan.meaning.code_rate = 0.25L;  // a code: the information bits are drawn
    plan.meaning.symbol_energy = 1.0L;
    std::vector<SweepPoint> points(3);
    for (int i = 0; i < 3; ++i) {
        SweepPoint& p = points[static_cast<size_t>(i)];
        p.value = std::to_string(i);
        p.counts.blocks = 1000;
        p.counts.symbols = 16000;
        p.counts.bits = 4000;
        p.counts.symbol_errors = 300;
        p.counts.word_errors = 100;
        p.counts.bit_errors = 200;
        p.stopped_by = StopReason::kErrors;
    }
    points[1].stopped_by = StopReason::kBlocks;  // short of the 100 errors
    points[1].counts.word_errors = 40;
    points[2].stopped_by = StopReason::kBlocks;  // no errors at all
    points[2].counts.symbol_errors = points[2].counts.word_errors = points[2].counts.bit_errors = 0;
    std::string script, error;
    ASSERT_TRUE(PlotScript(plan, points, PlotOutput{"c.svg", false}, script, error)) << error;
    for (const char* says :
         {"set title 'chansim sweep: coded.ini' . \"\\n\" . 'noise: sum of 12 uniforms (tail below "
          "Gaussian theory); --set A[151]=0.4 IX=7' noenhanced\n",
          "set xlabel 'A[131], constant timing offset (negative: early) (symbol durations)' "
          "noenhanced\n",
          "title 'channel-symbol error rate (before decoding)'",
          "title 'information-bit error rate'", "title 'word error rate'",
          "title 'open: stopped short of the error target'",
          "title 'no errors: 95 % upper bound'", "with vectors head", "set key outside below"})
        EXPECT_NE(script.find(says), std::string::npos) << says << "\n" << script;
    // The rows: a point that met its target ends in 1, a short one in 0;
    // the empty one carries its upper bound z^2 / (n + z^2), z = 1.96.
    EXPECT_NE(script.find("\n1 0.01875 "), std::string::npos) << script;
    const size_t empty = script.find("\n2 NaN NaN NaN ");
    ASSERT_NE(empty, std::string::npos) << script;
    const std::string row = script.substr(empty + 1, script.find('\n', empty + 1) - empty - 1);
    EXPECT_EQ(row.back(), '0');
    EXPECT_NE(row.find("NaN NaN NaN 0.003826758"), std::string::npos) << row;  // of 1000 blocks
    // An uncoded link's bit rate is its symbol rate: not drawn twice.
    plan.meaning.code_rate = 1.0L;
    ASSERT_TRUE(PlotScript(plan, points, PlotOutput{"c.svg", false}, script, error)) << error;
    EXPECT_EQ(script.find("information-bit error rate"), std::string::npos);
}

TEST(SweepPlot, PlotFileNames) {
    std::string error;
    EXPECT_FALSE(CheckPlotPath("curve.pdf", error));
    EXPECT_NE(error.find(".svg or .png"), std::string::npos);
    EXPECT_FALSE(CheckPlotPath("/nonexistent-folder/curve.svg", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos);
    EXPECT_FALSE(CheckPlotPath("a\nb.svg", error));
}

}  // namespace
