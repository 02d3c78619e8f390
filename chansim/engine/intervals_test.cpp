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
