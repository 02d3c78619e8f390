// How often the run record's 95 % intervals hold the true rate, over many
// seeds: on a link that carries its fading from block to block (where
// Wilson's interval, which takes the blocks for independent trials, is far
// too narrow) the batch-means interval covers close to 95 %; on a link of
// independent blocks Wilson's interval stays and covers close to 95 %. The
// true rate is the rate of all the runs together.
#include "engine/link.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/interval_method.h"

namespace {

struct Coverage {
    std::string method;   // of the first run's record
    double word = 0.0;    // share of word error rate intervals holding the rate of all runs
    double symbol = 0.0;  // the same for the symbol error rate
    double wilson = 0.0;  // the share of Wilson's word error rate intervals that do
};

Coverage CoverageOver(const std::string& path, const std::vector<std::string>& sets, int runs) {
    struct Run {
        RunCounts counts;
        nlohmann::ordered_json record;
    };
    std::vector<Run> done;
    RunCounts all;
    for (int i = 1; i <= runs; ++i) {
        LinkSource source;
        source.path = path;
        source.sets = sets;
        source.seed = 7919 * i;
        const LinkBuild build = BuildLink(source);
        EXPECT_FALSE(build.stop) << build.stop.cause;
        if (build.stop) return {};
        const LinkResult result = RunLink(*build.link, LinkRun{});
        EXPECT_TRUE(result.complete);
        const RunRecord record = LinkRecord(*build.link, result.counts, 0.0L, true, {});
        done.push_back({result.counts, RunRecordJson(record)});
        AddCounts(all, result.counts);
    }
    const double word_rate = static_cast<double>(all.word_errors) / static_cast<double>(all.blocks);
    const double symbol_rate =
        static_cast<double>(all.symbol_errors) / static_cast<double>(all.symbols);
    Coverage c;
    c.method = done[0].record["interval"].get<std::string>();
    for (const Run& r : done) {
        const auto& w = r.record["word_error_rate_ci"];
        const auto& s = r.record["symbol_error_rate_ci"];
        c.word += w[0].get<double>() <= word_rate && word_rate <= w[1].get<double>();
        c.symbol += s[0].get<double>() <= symbol_rate && symbol_rate <= s[1].get<double>();
        const RateInterval wilson = WilsonInterval95(r.counts.word_errors, r.counts.blocks);
        c.wilson += wilson.low <= word_rate && word_rate <= wilson.high;
    }
    c.word /= runs;
    c.symbol /= runs;
    c.wilson /= runs;
    return c;
}

}  // namespace

TEST(IntervalCoverage, BatchMeansHoldOnACorrelatedLink) {
    // Slow Rayleigh fading, correlation 0.99 per symbol, carried across the
    // blocks of 4 symbols: errors come in bursts of many blocks.
    const Coverage c = CoverageOver("../examples/two-branch-rayleigh/diplom.ini", {"M=5000"}, 300);
    EXPECT_EQ(c.method, "batch-means95");
    EXPECT_GE(c.word, 0.92);
    EXPECT_LE(c.word, 0.985);
    EXPECT_GE(c.symbol, 0.92);
    EXPECT_LE(c.symbol, 0.985);
    EXPECT_LT(c.wilson, 0.75);  // what the record gave before
    RecordProperty("word_coverage", std::to_string(c.word));
    RecordProperty("wilson_coverage", std::to_string(c.wilson));
}

TEST(IntervalCoverage, WilsonStaysOnAnIndependentLink) {
    const Coverage c = CoverageOver("../examples/uncoded-gauss/diplom.ini", {"M=2000"}, 300);
    EXPECT_EQ(c.method, "wilson95");
    EXPECT_GE(c.word, 0.92);
    EXPECT_LE(c.word, 0.985);
    EXPECT_GE(c.symbol, 0.92);
    EXPECT_LE(c.symbol, 0.985);
    EXPECT_EQ(c.word, c.wilson);
}

// The batches, and so the interval, of a run on any number of threads and
// of block ranges run apart and added are those of the one-thread run.
TEST(IntervalCoverage, BatchesDoNotDependOnThreadsOrRanges) {
    LinkSource source;
    source.path = "../examples/uncoded-gauss/diplom.ini";
    source.sets = {"M=20000"};
    const LinkBuild build = BuildLink(source);
    ASSERT_FALSE(build.stop) << build.stop.cause;
    std::string reason;
    ASSERT_TRUE(LinkSplits(*build.link, reason)) << reason;
    LinkRun one;
    const LinkResult whole = RunLink(*build.link, one);
    ASSERT_EQ(whole.counts.batches.size, 32);
    ASSERT_EQ(whole.counts.batches.cells.size(), 625u);
    auto same = [](const RunCounts& a, const RunCounts& b) {
        if (a.batches.size != b.batches.size || a.batches.cells.size() != b.batches.cells.size())
            return false;
        for (size_t i = 0; i < a.batches.cells.size(); ++i) {
            const BatchCell& x = a.batches.cells[i];
            const BatchCell& y = b.batches.cells[i];
            if (x.blocks != y.blocks || x.symbol_errors != y.symbol_errors ||
                x.word_errors != y.word_errors || x.refusals != y.refusals ||
                x.bit_errors != y.bit_errors)
                return false;
        }
        return true;
    };
    LinkRun threads;
    threads.threads = 5;
    EXPECT_TRUE(same(RunLink(*build.link, threads).counts, whole.counts));
    // Ranges on fresh runs, the last first, with a rule that cuts them into chunks.
    RunCounts ranges;
    const int64_t cuts[] = {0, 1000, 7001, 20000};
    for (int i = 2; i >= 0; --i) {
        LinkRun range;
        range.first = cuts[i] + 1;
        range.last = cuts[i + 1];
        range.threads = 3;
        range.stop_errors = 1000000;  // never reached: chunks between rule tests
        const LinkResult part = RunLink(*build.link, range);
        ASSERT_TRUE(part.complete);
        EXPECT_TRUE(BatchesCoverRange(part.counts.batches, range.first, range.last));
        AddCounts(ranges, part.counts);
    }
    EXPECT_TRUE(same(ranges, whole.counts));
    EXPECT_TRUE(BatchesMatchCounts(whole.counts));
}
