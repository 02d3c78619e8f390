// Runs on one pool: each run counts what RunLink counts for it alone,
// whatever the pool's threads, links that split and links that do not
// mixed, with and without rules; results come back in run order; ending the
// pool hands back nothing after; a stop and a cancel come back as values.
#include "engine/link_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

std::shared_ptr<const Link> Build(const std::string& path, const std::vector<std::string>& sets) {
    LinkSource source;
    source.path = path;
    source.sets = sets;
    source.warn_near_names = false;
    LinkBuild build = BuildLink(source);
    EXPECT_FALSE(build.stop) << path << ": " << build.stop.cause;
    return build.link;
}

void ExpectSameCounts(const RunCounts& a, const RunCounts& b, const std::string& what) {
    EXPECT_EQ(a.blocks, b.blocks) << what;
    EXPECT_EQ(a.symbols, b.symbols) << what;
    EXPECT_EQ(a.symbol_errors, b.symbol_errors) << what;
    EXPECT_EQ(a.erasures, b.erasures) << what;
    EXPECT_EQ(a.word_errors, b.word_errors) << what;
    EXPECT_EQ(a.refusals, b.refusals) << what;
    EXPECT_EQ(a.bit_errors, b.bit_errors) << what;
    EXPECT_EQ(a.bits, b.bits) << what;
}

// Runs of a link whose chunks start by jump-ahead (uncoded Gaussian) and
// of one whose chunks start from the state pass (two-branch Rayleigh
// fading), with no rule, an error rule, a bit-error rule, a block limit
// and a range.
std::vector<PoolRun> MixedRuns() {
    const auto split = Build("../examples/uncoded-gauss/diplom.ini", {"M=40000", "A[151]=0.6"});
    const auto fading = Build("../examples/two-branch-rayleigh/diplom.ini", {"M=9000"});
    std::string reason;
    EXPECT_TRUE(LinkSplits(*split, reason));
    EXPECT_TRUE(LinkSplits(*fading, reason));
    std::vector<PoolRun> runs;
    for (const auto& link : {split, fading, fading, split, fading, split, fading}) {
        PoolRun r{link, LinkRun{}};
        switch (runs.size()) {
            case 1: r.run.stop_errors = 500; break;
            case 3: r.run.stop_errors = 3000; break;
            case 4: r.run.max_blocks = 5000; break;
            case 5: r.run.stop_bit_errors = 2000; r.run.max_blocks = 30000; break;
            case 6: r.run.stop_bit_errors = 700; break;
            default: break;
        }
        runs.push_back(r);
    }
    return runs;
}

TEST(LinkPool, EveryRunCountsWhatItCountsAloneOnAnyThreads) {
    const std::vector<PoolRun> runs = MixedRuns();
    std::vector<LinkResult> alone;
    for (const PoolRun& r : runs) {
        LinkRun one = r.run;
        one.threads = 1;
        alone.push_back(RunLink(*r.link, one));
        EXPECT_FALSE(alone.back().stop);
    }
    EXPECT_EQ(alone[1].ended, RunEnd::kErrors);
    EXPECT_EQ(alone[5].ended, RunEnd::kBitErrors);
    EXPECT_STREQ(RunEndName(alone[5].ended), "bit_errors");
    EXPECT_EQ(alone[4].counts.blocks, 5000);
    for (int threads : {1, 2, 5, 16}) {
        std::vector<size_t> order;
        std::vector<LinkResult> got;
        LinkPool pool;
        pool.threads = threads;
        pool.finished = [&](size_t i, const LinkResult& result) {
            order.push_back(i);
            got.push_back(result);
            return true;
        };
        RunLinkPool(runs, pool);
        ASSERT_EQ(got.size(), runs.size()) << threads;
        for (size_t i = 0; i < runs.size(); ++i) {
            const std::string what = std::to_string(threads) + " threads, run " + std::to_string(i);
            EXPECT_EQ(order[i], i) << what;
            ExpectSameCounts(got[i].counts, alone[i].counts, what);
            EXPECT_EQ(got[i].ended, alone[i].ended) << what;
            EXPECT_EQ(got[i].complete, alone[i].complete) << what;
            EXPECT_FALSE(got[i].stop) << what;
            EXPECT_FALSE(got[i].cancelled) << what;
        }
    }
}

TEST(LinkPool, EndingThePoolHandsBackNothingAfter) {
    const std::vector<PoolRun> runs = MixedRuns();
    std::vector<size_t> order;
    LinkPool pool;
    pool.threads = 8;
    pool.finished = [&](size_t i, const LinkResult&) {
        order.push_back(i);
        return i < 2;
    };
    RunLinkPool(runs, pool);
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2}));
}

// A stop in a later run comes back as that run's value, after the runs
// before it, with the block and the status of the run alone.
TEST(LinkPool, AStopIsTheRunsValueInItsPlace) {
    const auto fading = Build("../examples/two-branch-rayleigh/diplom.ini", {"M=3000"});
    const auto stops = Build("../examples/two-branch-rayleigh/diplom.ini", {"M=3000", "A[162]=2"});
    const LinkResult alone = RunLink(*stops, LinkRun{});
    ASSERT_TRUE(alone.stop);
    EXPECT_EQ(alone.stop.status, 207);
    std::vector<PoolRun> runs = {{fading, {}}, {fading, {}}, {stops, {}}, {fading, {}}};
    runs[1].run.stop_errors = 100;
    std::vector<LinkResult> got;
    LinkPool pool;
    pool.threads = 4;
    pool.finished = [&](size_t, const LinkResult& result) {
        got.push_back(result);
        return !result.stop;
    };
    RunLinkPool(runs, pool);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_FALSE(got[0].stop);
    EXPECT_FALSE(got[1].stop);
    EXPECT_EQ(got[2].stop.status, alone.stop.status);
    EXPECT_EQ(got[2].stop.block, alone.stop.block);
    EXPECT_EQ(got[2].stop.cause, alone.stop.cause);
}

// A cancel flag up before the pool starts: every run comes back at once,
// incomplete and with no blocks.
TEST(LinkPool, CancelledRunsComeBackIncomplete) {
    const std::vector<PoolRun> runs = MixedRuns();
    std::atomic<bool> cancel{true};
    std::vector<LinkResult> got;
    LinkPool pool;
    pool.threads = 3;
    pool.cancel = &cancel;
    pool.finished = [&](size_t, const LinkResult& result) {
        got.push_back(result);
        return true;
    };
    RunLinkPool(runs, pool);
    ASSERT_EQ(got.size(), runs.size());
    for (const LinkResult& r : got) {
        EXPECT_FALSE(r.complete);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(r.ended, RunEnd::kCancelled);
        EXPECT_EQ(r.counts.blocks, 0);
    }
}

// Which links must have the console to themselves: the reserved
// interference component, a reserved fading, a signal type outside the
// list; not a link that splits nor the fading example.
TEST(LinkPool, LinksThatWriteWhileTheyRun) {
    struct Case {
        std::vector<std::string> sets;
        bool writes;
        const char* what;
    };
    const Case cases[] = {
        {{}, false, ""},
        {{"A[158]=1"}, true, "A[158] > 0"},
        {{"V[9]=3"}, true, "the signal type V[9] = 3"},
        {{"V[10]=1"}, true, "the extra statistics V[10] = 1"},
    };
    for (const Case& c : cases) {
        const auto link = Build("../examples/two-branch-rayleigh/diplom.ini", c.sets);
        std::string what;
        EXPECT_EQ(LinkWritesWhileRunning(*link, what), c.writes) << c.what;
        EXPECT_NE(what.find(c.what), std::string::npos) << what;
    }
    std::string what;
    EXPECT_FALSE(LinkWritesWhileRunning(*Build("../examples/uncoded-gauss/diplom.ini", {}), what));
    // A reserved code splits, but writes its placeholder when a run starts.
    const auto reserved_code = Build("../examples/uncoded-gauss/diplom.ini", {"V[2]=7"});
    EXPECT_TRUE(LinkSplits(*reserved_code, what));
    EXPECT_TRUE(LinkWritesWhileRunning(*reserved_code, what));
    EXPECT_NE(what.find("V[2] = 7"), std::string::npos) << what;
}

// Runs whose models write while they run go side by side on the pool: each
// comes back with the lines and the calls that it writes alone on one
// thread, chunk by chunk under an error rule as well as in one range, and
// a stop keeps the lines before it.
TEST(LinkPool, WritingRunsGoSideBySideWithTheirOwnLines) {
    const auto extra = Build("../examples/uncoded-gauss/diplom.ini",
                             {"M=40000", "A[151]=0.6", "V[10]=1", "A[159]=1"});
    const auto signal = Build("../examples/two-branch-rayleigh/diplom.ini", {"M=3000", "V[9]=4"});
    const auto stops = Build("../examples/uncoded-gauss/diplom.ini",
                             {"M=40000", "A[151]=5E37", "V[6]=6"});
    std::vector<PoolRun> runs = {{extra, LinkRun{}}, {signal, LinkRun{}}, {extra, LinkRun{}},
                                 {stops, LinkRun{}}};
    runs[2].run.stop_errors = 4000;  // chunk by chunk, the rule between chunks
    std::vector<LinkResult> alone;
    for (const PoolRun& r : runs) {
        LinkRun one = r.run;
        one.threads = 1;
        alone.push_back(RunLink(*r.link, one));
    }
    EXPECT_TRUE(alone[3].stop);
    EXPECT_FALSE(alone[3].output.text.empty());
    EXPECT_LT(alone[2].counts.blocks, 40000);
    for (int threads : {2, 5}) {
        std::vector<LinkResult> pooled(runs.size());
        LinkPool pool;
        pool.threads = threads;
        pool.finished = [&](size_t i, const LinkResult& r) {
            pooled[i] = r;
            return true;
        };
        RunLinkPool(runs, pool);
        for (size_t i = 0; i < runs.size(); ++i) {
            const std::string what = "run " + std::to_string(i) + " on " + std::to_string(threads);
            ExpectSameCounts(alone[i].counts, pooled[i].counts, what);
            EXPECT_EQ(alone[i].stop.status, pooled[i].stop.status) << what;
            EXPECT_EQ(alone[i].stop.block, pooled[i].stop.block) << what;
            EXPECT_EQ(alone[i].output.text, pooled[i].output.text) << what;
            ASSERT_EQ(alone[i].output.placeholders.size(), pooled[i].output.placeholders.size()) << what;
            for (size_t k = 0; k < alone[i].output.placeholders.size(); ++k) {
                EXPECT_EQ(alone[i].output.placeholders[k].name, pooled[i].output.placeholders[k].name);
                EXPECT_EQ(alone[i].output.placeholders[k].calls, pooled[i].output.placeholders[k].calls);
            }
        }
    }
}

}  // namespace
