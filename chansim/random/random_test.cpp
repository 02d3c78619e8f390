#include "random/random.h"

#include <gtest/gtest.h>

#include "base/stop_status_test.h"

#include <cmath>
#include <cstring>

#include "base/stops.h"

namespace {

// The state after k steps, worked out in 64-bit integers.
int32_t Advance(int64_t seed, int k) {
    for (int i = 0; i < k; ++i) seed = seed * 16807 % 2147483647;
    return static_cast<int32_t>(seed);
}

Real6 R(long double x) { return Store6(x); }

}  // namespace

TEST(UniformRandom, MinimalStandardSequenceFromOne) {
    int32_t ix = 1;
    const int32_t states[] = {16807, 282475249, 1622650073};
    // u values rounded to 40 bits independently of the program.
    const long double draws[] = {0x1.069c007816p-17L, 0x1.0d63af8b3p-3L, 0x1.82deb414eap-1L};
    for (int i = 0; i < 3; ++i) {
        int32_t next;
        Real6 u;
        UniformRandom(ix, next, u);
        EXPECT_EQ(next, states[i]);
        EXPECT_EQ(u.v, draws[i]);
        ix = next;
    }
}

TEST(UniformRandom, DegenerateAndNegativeSeeds) {
    struct Case {
        int32_t seed;
        int32_t next;
        long double u;
    };
    const Case cases[] = {
        {0, 0, 0.0L},
        {2147483647, 0, 0.0L},
        {-1, -16807, -0x1.069c007816p-17L},
        {-16807, -282475249, -0x1.0d63af8b3p-3L},
        {-2147483647, 0, 0.0L},
        {-2147483647 - 1, -16807, -0x1.069c007816p-17L},
    };
    for (const Case& c : cases) {
        int32_t next;
        Real6 u;
        UniformRandom(c.seed, next, u);
        EXPECT_EQ(next, c.next) << c.seed;
        EXPECT_EQ(u.v, c.u) << c.seed;
    }
    int32_t next = 0;
    Real6 u;
    UniformRandom(0, next, u);
    UniformRandom(next, next, u);
    EXPECT_EQ(next, 0);
}

TEST(UniformRandom, DrawsAboveOneForTheTopStates) {
    // Seeds chosen so that the new state is 2147483589, 2147483590 and
    // 2147483646; the constant exceeds 1/(2^31 - 1), so the top 57 states
    // give u > 1.
    struct Case {
        int32_t seed;
        int32_t next;
        bool above_one;
    };
    const Case cases[] = {
        {2106596233, 2147483589, false},
        {1366789586, 2147483590, true},
        {739806647, 2147483646, true},
    };
    for (const Case& c : cases) {
        int32_t next;
        Real6 u;
        UniformRandom(c.seed, next, u);
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(u.v > 1.0L, c.above_one) << c.next;
    }
    int32_t next;
    Real6 u;
    UniformRandom(739806647, next, u);
    EXPECT_EQ(u.v, 0x1.000000711p0L);  // 1.0000000263
}

TEST(UniformRandom, AgreesWithTheRemainderInExtendedPrecision) {
    // The step as a real computation: y = 16807 x, x - Int(y / m) m.
    const auto check = [](int32_t seed) {
        const long double y = static_cast<long double>(seed) * 16807.0L;
        const long double x = y - truncl(y / 2147483647.0L) * 2147483647.0L;
        int32_t next;
        Real6 u;
        UniformRandom(seed, next, u);
        ASSERT_EQ(next, static_cast<int32_t>(x)) << seed;
        ASSERT_EQ(u.v, Store6(Store6(x) * 4.656613E-10L).v) << seed;
    };
    for (int32_t seed : {0, 1, -1, 2, 2147483647, -2147483647, -2147483647 - 1, 2147483646,
                         127773, -127773, 1043618065, 739806647, 1366789586})
        check(seed);
    for (int64_t seed = -2147483648LL; seed <= 2147483647LL; seed += 65521)
        check(static_cast<int32_t>(seed));
}

TEST(GaussRandom, SumOfTwelveUniforms) {
    int32_t ix = 1;
    Real6 g;
    GaussRandom(GaussianForm::kSum12, ix, R(1.0L), R(0.0L), g);
    EXPECT_EQ(ix, 1115438165);
    EXPECT_EQ(g.v, -0x1.51be563dap-1L);

    ix = 42;
    GaussRandom(GaussianForm::kSum12, ix, R(0.5L), R(0.25L), g);
    EXPECT_EQ(ix, Advance(42, 12));
    EXPECT_EQ(g.v, -0x1.a4ebabf14p-4L);
}

TEST(GaussRandom, ZeroSigmaStillDrawsTwelve) {
    int32_t ix = 12345;
    Real6 g;
    GaussRandom(GaussianForm::kSum12, ix, R(0.0L), R(-3.5L), g);
    EXPECT_EQ(g.v, -3.5L);
    EXPECT_EQ(ix, Advance(12345, 12));

    ix = 0;  // no randomness: every number is mean - 6 sigma
    GaussRandom(GaussianForm::kSum12, ix, R(2.0L), R(1.0L), g);
    EXPECT_EQ(g.v, -11.0L);
    EXPECT_EQ(ix, 0);
}

TEST(GaussMarkov, CorrelatedSequence) {
    int32_t ix = 7;
    Real6 x = R(99.0L);  // overwritten at n <= 1
    GaussMarkov({GaussianForm::kSum12, R(1.5L), R(0.8L)}, ix, x, 1);
    EXPECT_EQ(ix, 1101778217);
    EXPECT_EQ(ix, Advance(7, 24));
    EXPECT_EQ(x.v, 0x1.a809760ff6p-1L);
    GaussMarkov({GaussianForm::kSum12, R(1.5L), R(0.8L)}, ix, x, 2);
    EXPECT_EQ(ix, 639176137);
    EXPECT_EQ(x.v, 0x1.8b82e8c73ap0L);
}

TEST(GaussMarkov, FullAndNoCorrelation) {
    // rho = 1 keeps the first value drawn at n <= 1.
    int32_t ix = 99;
    int32_t ref = 99;
    Real6 first;
    GaussRandom(GaussianForm::kSum12, ref, R(2.0L), R(0.0L), first);
    Real6 x = R(0.0L);
    for (int n = 1; n <= 4; ++n) {
        GaussMarkov({GaussianForm::kSum12, R(2.0L), R(1.0L)}, ix, x, n);
        EXPECT_EQ(x.v, first.v) << n;
    }
    EXPECT_EQ(ix, Advance(99, 12 * 5));

    // rho = 0 gives each fresh Gaussian number in turn.
    ix = 99;
    ref = 99;
    Real6 g;
    GaussRandom(GaussianForm::kSum12, ref, R(2.0L), R(0.0L), g);  // the discarded start value
    for (int n = 1; n <= 4; ++n) {
        GaussMarkov({GaussianForm::kSum12, R(2.0L), R(0.0L)}, ix, x, n);
        GaussRandom(GaussianForm::kSum12, ref, R(2.0L), R(0.0L), g);
        EXPECT_EQ(x.v, g.v) << n;
    }
    EXPECT_EQ(ix, ref);
}

TEST(GaussMarkovDeathTest, CorrelationAboveOneIsInvalid) {
    EXPECT_EQ(stop_test::StopStatusOf([&] {
            int32_t ix = 5;
            Real6 x = Store6(0.0L);
            GaussMarkov({GaussianForm::kSum12, Store6(1.0L), Store6(1.5L)}, ix, x, 1);
        }),
                  207);
    EXPECT_EQ(stop_test::StopStatusOf([&] {
            int32_t ix = 5;
            Real6 x = Store6(0.0L);
            GaussMarkov({GaussianForm::kSum12, Store6(1.0L), Store6(-1.0000001L)}, ix, x, 3);
        }),
                  207);
}

TEST(RiceMarkov, EnvelopeOfTwoComponents) {
    int32_t ix = 11;
    Real6 x1 = R(0.0L), x2 = R(0.0L), out;
    out = RiceMarkov({GaussianForm::kSum12, R(1.5L), R(0.8L)}, R(2.0L), ix, {x1, x2}, 1);
    EXPECT_EQ(ix, 1571482178);
    EXPECT_EQ(x1.v, -0x1.1b3e1eff66p1L);
    EXPECT_EQ(x2.v, 0x1.865440481cp-2L);
    EXPECT_EQ(out.v, 0x1.bf0d3b9916p-2L);

    // All draws of x1 come before those of x2.
    int32_t a = 11;
    Real6 y1 = R(0.0L), y2 = R(0.0L);
    GaussMarkov({GaussianForm::kSum12, R(1.5L), R(0.8L)}, a, y1, 1);
    GaussMarkov({GaussianForm::kSum12, R(1.5L), R(0.8L)}, a, y2, 1);
    EXPECT_EQ(y1.v, x1.v);
    EXPECT_EQ(y2.v, x2.v);
}

// The pair drawn side by side against the two steps one after the other:
// bit for bit the same states and generator, for both Gaussian forms, the
// first step of a run, correlations at and near the ends, deviations that
// send the draws to the extended path, and seeds whose draws pass through
// the small states that the integer sums leave to the reference.
TEST(GaussMarkovPair, TheTwoStepsOneAfterTheOther) {
    const long double rhos[] = {0.0L, 0.5L, 0.95L, -0.99L, 1.0L, -1.0L, 0.9999999L};
    const long double sigmas[] = {0.3L, 1.0L, 0x1p-100L, 1.0e30L, 0.7071L};
    // 1 and 2 start in small states; the others are spread over the period.
    const int32_t seeds[] = {1, 2, 127, 2047, 12345, 271828, 1234567, 2147483646, -5};
    int compared = 0;
    for (const GaussianForm form : {GaussianForm::kSum12, GaussianForm::kNormal}) {
        for (const long double rho : rhos) {
            for (const long double sigma : sigmas) {
                for (const int32_t seed : seeds) {
                    const GaussMarkovLaw law{form, R(sigma), R(rho)};
                    int32_t a = seed, b = seed;
                    Real6 a1 = R(0.25L), a2 = R(-1.5L), b1 = a1, b2 = a2;
                    for (int32_t n = 1; n <= 40; ++n) {
                        GaussMarkov(law, a, a1, n);
                        GaussMarkov(law, a, a2, n);
                        GaussMarkovPair(law, b, {b1, b2}, n);
                        ASSERT_EQ(a, b) << seed << " " << n;
                        ASSERT_EQ(std::memcmp(&a1, &b1, sizeof a1), 0) << seed << " " << n;
                        ASSERT_EQ(std::memcmp(&a2, &b2, sizeof a2), 0) << seed << " " << n;
                        ++compared;
                    }
                }
            }
        }
    }
    // Many random seeds over the period, with the correlations of the
    // shipped links.
    int32_t pick = 99991;
    for (int i = 0; i < 20000; ++i) {
        pick = Advance(pick, 1);
        const GaussMarkovLaw law{GaussianForm::kSum12, R(0.3L), R(i % 2 ? 0.95L : 0.9L)};
        int32_t a = pick, b = pick;
        Real6 a1 = R(0.1L * (i % 7)), a2 = R(-0.2L), b1 = a1, b2 = a2;
        GaussMarkov(law, a, a1, 2);
        GaussMarkov(law, a, a2, 2);
        GaussMarkovPair(law, b, {b1, b2}, 2);
        ASSERT_EQ(a, b) << pick;
        ASSERT_EQ(std::memcmp(&a1, &b1, sizeof a1), 0) << pick;
        ASSERT_EQ(std::memcmp(&a2, &b2, sizeof a2), 0) << pick;
    }
    EXPECT_GT(compared, 0);
}

// A stop comes with the status of the two steps one after the other: an
// invalid root stops at the first store (207), unless the first draw
// overflows before it (205), even where the second draw would overflow
// first; draws near the largest stored value overflow in the draw or in
// the store, as the steps one by one do.
TEST(GaussMarkovPair, StopsAsTheStepsOneAfterTheOther) {
    struct Case {
        long double sigma, rho;
        int status;  // -1: whichever the steps one by one give, at least once 205
    };
    const Case cases[] = {
        {1.0L, 1.5L, 207},
        {1.0e38L, 1.5L, -1},
        {1.0e38L, 0.5L, -1},
        {1.0L, 0.5L, 0},
    };
    for (const Case& c : cases) {
        int overflows = 0;
        for (int32_t seed = 1000; seed < 1100; ++seed) {
            for (const int32_t n : {1, 2}) {
                const GaussMarkovLaw law{GaussianForm::kSum12, R(c.sigma), R(c.rho)};
                const int one_by_one = stop_test::StopStatusOf([&] {
                    int32_t ix = seed;
                    Real6 x1 = R(1.0e38L), x2 = R(1.0e38L);
                    GaussMarkov(law, ix, x1, n);
                    GaussMarkov(law, ix, x2, n);
                });
                const int paired = stop_test::StopStatusOf([&] {
                    int32_t ix = seed;
                    Real6 x1 = R(1.0e38L), x2 = R(1.0e38L);
                    GaussMarkovPair(law, ix, {x1, x2}, n);
                });
                if (c.status >= 0) EXPECT_EQ(one_by_one, c.status) << c.sigma << " " << c.rho;
                EXPECT_EQ(paired, one_by_one) << c.sigma << " " << c.rho << " " << seed << " " << n;
                overflows += one_by_one == 205;
            }
        }
        if (c.status < 0) EXPECT_GT(overflows, 0);
    }
}

TEST(RealMod, RemainderTakesTheSignOfX) {
    struct Case {
        long double x, y, r;
    };
    const Case cases[] = {
        {7.0L, 3.0L, 1.0L},
        {-7.0L, 3.0L, -1.0L},
        {7.5L, -2.0L, 1.5L},
        {6.0L, 3.0L, 0.0L},
        {2.5L, 10.0L, 2.5L},
    };
    for (const Case& c : cases) EXPECT_EQ(RealMod(R(c.x), R(c.y)).v, c.r) << c.x << " " << c.y;
    // Both arguments are Real6: 62.83186 is used as its rounded value.
    const Real6 period = R(62.83186L);
    const Real6 x = R(100.0L);
    EXPECT_EQ(RealMod(x, period).v, Store6(100.0L - period.v).v);
}

namespace {

TEST(NormalNoise, BoxMullerOfTwoGeneratorStates) {
    int32_t IX = 1;
    Real6 g;
    NormalRandom(IX, Store6(1.0L), Store6(0.0L), g);
    EXPECT_EQ(IX, 282475249);  // two steps: 16807, then 282475249
    const long double u1 = 16807.0L / 2147483647.0L;
    const long double u2 = 282475249.0L / 2147483647.0L;
    const long double z = sqrtl(-2.0L * logl(u1)) * cosl(6.283185307179586476925286766559L * u2);
    EXPECT_EQ(g.v, Store6(z).v);
    // The stuck seed gives the mean.
    IX = 0;
    NormalRandom(IX, Store6(2.0L), Store6(0.5L), g);
    EXPECT_EQ(g.v, 0.5L);
    EXPECT_EQ(IX, 0);
}

TEST(NormalNoise, MomentsAndTail) {
    int32_t IX = 12345;
    long double sum = 0.0L, squares = 0.0L;
    int beyond3 = 0;
    const int n = 400000;
    for (int i = 0; i < n; ++i) {
        Real6 g;
        GaussRandom(GaussianForm::kNormal, IX, Store6(1.0L), Store6(0.0L), g);
        sum += g;
        squares += g * g;
        if (g > 3.0L) ++beyond3;
    }
    EXPECT_NEAR(sum / n, 0.0L, 0.01L);
    EXPECT_NEAR(squares / n, 1.0L, 0.01L);
    // Q(3) = 0.00135: about 540 of 400000 (the twelve-uniform sum gives ~400).
    EXPECT_GT(beyond3, 470);
    EXPECT_LT(beyond3, 610);
    // The twelve-uniform form: 12 steps per draw.
    IX = 1;
    Real6 g;
    GaussRandom(GaussianForm::kSum12, IX, Store6(1.0L), Store6(0.0L), g);
    int32_t twelve = 1;
    for (int i = 0; i < 12; ++i) {
        int32_t next;
        Real6 u;
        UniformRandom(twelve, next, u);
        twelve = next;
    }
    EXPECT_EQ(IX, twelve);
}

}  // namespace
