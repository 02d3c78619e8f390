#include "coding/weight_sums.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

Real6 Plain(Real6 s, Real6 w, int64_t n) {
    for (int64_t i = 0; i < n; ++i) s = Store6(s + w);
    return s;
}

}  // namespace

TEST(AddWeightTimes, SameAsThePlainAdditions) {
    // The weights of real runs (1/M and 1/(M NS)), weights just off powers
    // of two, weights with halfway increments, and counts that cross
    // several binades.
    struct Case {
        long double w;
        int64_t n;
    };
    const Case cases[] = {
        {1.0L / 3, 10},          {1.0L / 1000000, 1000000}, {1.0L / 16000000, 3000001},
        {1.0L / 7, 100},         {0x1p-20L, 5000000},       {0x1.0000000001p-20L, 2000000},
        {0x1.ffffffffffp-21L, 2000000}, {1e-9L, 4000000},   {0.75L, 50},
        {1.0L / 2147483647, 6000000},   {1.0L / (2147483647.0L * 20), 3000000},
    };
    for (const Case& c : cases) {
        const Real6 w = Store6(c.w);
        const Real6 zero = Store6(0.0L);
        for (const int64_t n : {int64_t{0}, int64_t{1}, int64_t{2}, c.n / 3, c.n}) {
            EXPECT_EQ(AddWeightTimes(zero, w, n).v, Plain(zero, w, n).v) << c.w << " x " << n;
        }
    }
}

TEST(AddWeightTimes, RandomWeightsStartsAndCounts) {
    std::mt19937_64 gen(20261224);
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-34, -8);
    std::uniform_int_distribution<int64_t> count(0, 400000);
    for (int i = 0; i < 60; ++i) {
        const Real6 w = Store6(std::ldexp(static_cast<long double>(mantissa(gen)), exponent(gen)));
        const Real6 s = Store6(std::ldexp(static_cast<long double>(mantissa(gen)), exponent(gen) + 8));
        const int64_t n = count(gen);
        EXPECT_EQ(AddWeightTimes(s, w, n).v, Plain(s, w, n).v) << w.v << " " << s.v << " " << n;
    }
}

TEST(AddWeightTimes, SumThatStopsGrowing) {
    // Below half a unit of the sum the additions change nothing any more.
    const Real6 s = Store6(1.0L);
    const Real6 w = Store6(0x1p-41L);
    EXPECT_EQ(AddWeightTimes(s, w, int64_t{1} << 40).v, 1.0L);
    // Just above half a unit every addition adds a whole unit.
    const Real6 w2 = Store6(0x1.0000000002p-40L);
    EXPECT_EQ(AddWeightTimes(s, w2, 1000).v, Plain(s, w2, 1000).v);
    EXPECT_EQ(AddWeightTimes(s, w2, 1000).v, 1.0L + 1000 * 0x1p-39L);
}
