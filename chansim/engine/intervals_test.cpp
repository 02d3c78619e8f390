#include "engine/intervals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct IntervalCase {
    int64_t events, trials;
    long double low, high;
};

// Reference ends worked out independently in double arithmetic from the
// closed form; the four-digit ones (5/10, 1/100) are the textbook examples.
TEST(WilsonInterval, MatchesKnownValues) {
    const IntervalCase cases[] = {
        {0, 10, 0.0L, 0.27753279986288926L},
        {5, 10, 0.236593090512564L, 0.7634069094874361L},
        {1, 100, 0.001767432064140647L, 0.054486196178705315L},
        {10, 10, 0.7224672001371109L, 1.0L},
        {50, 100, 0.4038315303659956L, 0.5961684696340044L},
        {3, 1000000, 1.0202712409681223e-06L, 8.821149774312435e-06L},
    };
    for (const IntervalCase& c : cases) {
        const RateInterval r = WilsonInterval95(c.events, c.trials);
        EXPECT_NEAR(static_cast<double>(r.low), static_cast<double>(c.low),
                    1e-13 * (1 + static_cast<double>(c.low) * 1e3))
            << c.events << "/" << c.trials;
        EXPECT_NEAR(static_cast<double>(r.high), static_cast<double>(c.high),
                    1e-13 * (1 + static_cast<double>(c.high) * 1e3))
            << c.events << "/" << c.trials;
    }
}

TEST(WilsonInterval, EndsAreExactAtZeroAndAllEvents) {
    for (int64_t n : {1, 2, 7, 1000, 123456789}) {
        EXPECT_EQ(WilsonInterval95(0, n).low, 0.0L) << n;
        EXPECT_EQ(WilsonInterval95(n, n).high, 1.0L) << n;
        EXPECT_GT(WilsonInterval95(0, n).high, 0.0L) << n;
        EXPECT_LT(WilsonInterval95(n, n).low, 1.0L) << n;
    }
}

TEST(WilsonInterval, MirrorsAndContainsTheEstimate) {
    for (int64_t n : {3, 40, 99999}) {
        for (int64_t k = 0; k <= n; k += (n / 3 > 0 ? n / 3 : 1)) {
            const RateInterval a = WilsonInterval95(k, n);
            const RateInterval b = WilsonInterval95(n - k, n);
            EXPECT_NEAR(static_cast<double>(a.low), static_cast<double>(1.0L - b.high), 1e-15);
            const long double p = static_cast<long double>(k) / n;
            EXPECT_LE(a.low, p);
            EXPECT_GE(a.high, p);
        }
    }
}

TEST(WilsonInterval, NoTrialsOrImpossibleCountsGiveTheWholeRange) {
    for (const auto& [k, n] : {std::pair<int64_t, int64_t>{0, 0}, {1, 0}, {5, 3}, {-1, 10}}) {
        const RateInterval r = WilsonInterval95(k, n);
        EXPECT_EQ(r.low, 0.0L);
        EXPECT_EQ(r.high, 1.0L);
    }
}

}  // namespace

// Student's quantiles to ten digits (the table) and beyond it, where the
// expansion holds them to a few parts in 10^7.
TEST(StudentT975, MatchesKnownQuantiles) {
    const struct {
        int64_t df;
        long double t;
        double tolerance;
    } cases[] = {
        {1, 12.7062047364L, 1e-10}, {2, 4.3026527299L, 1e-10},   {9, 2.2621571627L, 1e-10},
        {18, 2.1009220402L, 1e-10}, {19, 2.0930240544L, 4e-7},  {20, 2.0859634473L, 4e-7},
        {29, 2.0452296421L, 1e-7},  {39, 2.0226909117L, 1e-7},  {100, 1.9839715184L, 1e-9},
        {1000, 1.9623390808L, 1e-9},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(static_cast<double>(StudentT975(c.df)), static_cast<double>(c.t), c.tolerance)
            << c.df;
}

namespace {

std::vector<BatchSample> Batches(const std::vector<int64_t>& events, int64_t trials) {
    std::vector<BatchSample> batches;
    for (size_t i = 0; i < events.size(); ++i)
        batches.push_back({static_cast<int64_t>(i), events[i], trials});
    return batches;
}

std::vector<int64_t> Repeated(const std::vector<int64_t>& pattern, size_t n) {
    std::vector<int64_t> out;
    for (size_t i = 0; i < n; ++i) out.push_back(pattern[i % pattern.size()]);
    return out;
}

}  // namespace

// Worked out by hand from the rule: the rate, the ratio variance, Student's
// t for 19 degrees of freedom (the expansion within 4e-7 of it, which
// moves the ends by a few parts in 10^8).
TEST(BatchMeansInterval, PinnedCases) {
    // 20 batches of 10 trials alternating 1 and 3 events: rate 0.2, the
    // deviations -1, +1 (lag-one -0.95, no merge), var = 20 / (20 * 19 * 100).
    BatchMeansInterval r = BatchMeansInterval95(Batches(Repeated({1, 3}, 20), 10));
    EXPECT_FALSE(r.conservative);
    EXPECT_EQ(r.merge, 1);
    EXPECT_EQ(r.batches, 20);
    EXPECT_NEAR(static_cast<double>(r.lag_one), -0.95, 1e-15);
    EXPECT_NEAR(static_cast<double>(r.interval.low), 0.151982735055, 3e-8);
    EXPECT_NEAR(static_cast<double>(r.interval.high), 0.248017264945, 3e-8);

    // 40 batches in runs of four (0 0 0 0 4 4 4 4 ...): lag-one 84 / 160,
    // above the limit, so neighbours merge into 20 batches of 20 trials
    // (0 0 8 8 ...), whose lag-one is 16 / 320: var = 320 / (20 * 19 * 400).
    r = BatchMeansInterval95(Batches(Repeated({0, 0, 0, 0, 4, 4, 4, 4}, 40), 10));
    EXPECT_FALSE(r.conservative);
    EXPECT_EQ(r.merge, 2);
    EXPECT_EQ(r.batches, 20);
    EXPECT_NEAR(static_cast<double>(r.lag_one), 0.05, 1e-15);
    EXPECT_NEAR(static_cast<double>(r.interval.low), 0.103965470110, 3e-8);
    EXPECT_NEAR(static_cast<double>(r.interval.high), 0.296034529890, 3e-8);

    // Runs of eight (24 empty batches, 16 of 4 events: rate 0.16): merged
    // once into 20 batches in runs of four (0 0 0 0 8 8 8 8 ...), never
    // below 20, whose lag-one 168.96 / 307.2 = 0.55 is still above the
    // limit: the variance 307.2 / (20 * 19 * 400) grows by (1 + 0.55) /
    // (1 - 0.55), and the low end is clipped at 0.
    r = BatchMeansInterval95(Batches(Repeated({0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 4, 4, 4, 4}, 40), 10));
    EXPECT_EQ(r.batches, 20);
    EXPECT_EQ(r.merge, 2);
    EXPECT_NEAR(static_cast<double>(r.lag_one), 0.55, 1e-15);
    EXPECT_EQ(r.interval.low, 0.0L);
    EXPECT_NEAR(static_cast<double>(r.interval.high), 0.334631515710, 1e-7);
}

TEST(BatchMeansInterval, ConservativeBoundWhereTheBatchesSayNothing) {
    const long double z2 = kZ95 * kZ95;
    // No events in 40 batches: merged down to 20, Wilson of 0 in 20 trials,
    // z^2 / (20 + z^2).
    BatchMeansInterval r = BatchMeansInterval95(Batches(Repeated({0}, 40), 10));
    EXPECT_TRUE(r.conservative);
    EXPECT_EQ(r.batches, 20);
    EXPECT_EQ(r.interval.low, 0.0L);
    EXPECT_NEAR(static_cast<double>(r.interval.high), 0.161125158053, 1e-11);
    EXPECT_NEAR(static_cast<double>(r.interval.high), static_cast<double>(z2 / (20 + z2)), 1e-15);
    // Every trial an event: the mirror image.
    r = BatchMeansInterval95(Batches(Repeated({10}, 40), 10));
    EXPECT_TRUE(r.conservative);
    EXPECT_EQ(r.interval.high, 1.0L);
    EXPECT_NEAR(static_cast<double>(r.interval.low), 1.0 - 0.161125158053, 1e-11);
    // Every batch at the same rate: no spread to measure.
    r = BatchMeansInterval95(Batches(Repeated({2}, 30), 10));
    EXPECT_TRUE(r.conservative);
    EXPECT_EQ(r.batches, 30);
    const RateInterval wilson_share = WilsonInterval95(6, 30);  // 0.2 of 30 trials
    EXPECT_NEAR(static_cast<double>(r.interval.low), static_cast<double>(wilson_share.low), 1e-15);
    EXPECT_NEAR(static_cast<double>(r.interval.high), static_cast<double>(wilson_share.high), 1e-15);
    // Fewer than 20 batches: Wilson of their count.
    r = BatchMeansInterval95(Batches({1, 0, 2, 0, 1}, 10));
    EXPECT_TRUE(r.conservative);
    EXPECT_EQ(r.batches, 5);
    const RateInterval five = WilsonInterval95(4, 50);
    EXPECT_LT(r.interval.low, five.low);  // wider than the 50 trials would give
    EXPECT_GT(r.interval.high, five.high);
    // No trials: nothing known.
    r = BatchMeansInterval95({{0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(r.interval.low, 0.0L);
    EXPECT_EQ(r.interval.high, 1.0L);
}

TEST(BatchMeansInterval, ClippedAndUnequalBatches) {
    // A rare event in a few batches: the low end clipped at 0.
    std::vector<int64_t> events(40, 0);
    events[3] = 5;
    events[30] = 1;
    BatchMeansInterval r = BatchMeansInterval95(Batches(events, 100));
    EXPECT_FALSE(r.conservative);
    EXPECT_EQ(r.interval.low, 0.0L);
    EXPECT_GT(r.interval.high, 6.0L / 4000.0L);
    // Batches without trials are left out, a short last batch weighs by its
    // trials: var = sum (y - R n)^2 / (k (k - 1) nbar^2).
    std::vector<BatchSample> batches = Batches(Repeated({1, 3}, 20), 10);
    batches.push_back({20, 0, 0});
    batches.push_back({21, 1, 5});
    r = BatchMeansInterval95(batches);
    const long double rate = 41.0L / 205.0L;
    long double squares = 0.0L;
    for (const BatchSample& b : batches) squares += (b.events - rate * b.trials) * (b.events - rate * b.trials);
    const long double nbar = 205.0L / 21.0L;
    const long double half = StudentT975(20) * std::sqrt(squares / (21.0L * 20.0L * nbar * nbar));
    EXPECT_EQ(r.batches, 21);
    EXPECT_NEAR(static_cast<double>(r.interval.low), static_cast<double>(rate - half), 1e-15);
    EXPECT_NEAR(static_cast<double>(r.interval.high), static_cast<double>(rate + half), 1e-15);
}
