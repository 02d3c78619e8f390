#include <gtest/gtest.h>

#include "base/stop_status_test.h"

#include <cmath>

#include "channel/channel_models.h"
#include "channel/interference.h"
#include "random/random.h"
#include "base/stops.h"

namespace {

struct EnvelopeModels : testing::Test {
    RealParams A{};
    Selectors V{};
    ModelState S{};
    int32_t IX = 4711;
    Real6 y = Store6(99.0L);
    void SetUp() override {
        S.correlated_noise = CorrelatedNoiseState{};
        S.pulse_train = PulseTrainState{};
    }
    static ChannelSymbol Symbol(int32_t n, int32_t prev, int32_t cur, int32_t next,
                                long double tau, long double F = 1.0L) {
        return ChannelSymbol{n,           prev,           cur,           next,
                             Store6(tau), Store6(1.0L), Store6(0.0L), Store6(F)};
    }
    long double Envelope(const ChannelSymbol& sym) {
        EnvelopeChannel(sym, ChannelContext{A, V, IX, S}, y);
        return y;
    }
    long double TwoBranch(const ChannelSymbol& sym) {
        TwoBranchEnvelopeChannel(sym, ChannelContext{A, V, IX, S}, y);
        return y;
    }
};

TEST_F(EnvelopeModels, ModulationParameterIsRoundedHalvesToEven) {
    // A symbol -1 has the level (1 - m) / (1 + m) and its envelope is the
    // magnitude of it; +1 always has the level F.
    const struct {
        long double a171;
        long double minus_level;
    } cases[] = {
        {1.0L, 0.0L},           // on-off keying
        {1.5L, 1.0L / 3.0L},    // m = 2
        {2.5L, 1.0L / 3.0L},    // m = 2 as well
        {3.5L, 3.0L / 5.0L},    // m = 4
        {0.5L, 1.0L},           // m = 0: both symbols have the level F
        {-0.5L, 1.0L},          // m = 0
        {3.0L, 2.0L / 4.0L},
    };
    for (const auto& c : cases) {
        A[171] = Store6(c.a171);
        EXPECT_EQ(Envelope(Symbol(2, 1, -1, 1, 0.0L)), Store6(c.minus_level).v) << c.a171;
        EXPECT_EQ(Envelope(Symbol(2, -1, 1, -1, 0.0L)), 1.0L) << c.a171;
    }
    EXPECT_EQ(IX, 4711);  // no interference switched on: nothing drawn
}

TEST_F(EnvelopeModels, TimingOffsetMixesTheNeighbourLevel) {
    A[171] = Store6(1.0L);  // levels 1 for +1 and 0 for -1
    const struct {
        int32_t prev, cur, next;
        long double tau, expected;
    } cases[] = {
        {-1, 1, -1, 0.5L, 0.5L},     // half of the window in the next symbol
        {-1, 1, 1, 0.5L, 1.0L},
        {1, -1, -1, 0.25L, 0.0L},
        {-1, -1, 1, 0.25L, 0.25L},
        {-1, 1, -1, -0.25L, 0.75L},  // a quarter in the previous symbol
        {1, -1, -1, -0.25L, 0.25L},
        {1, -1, 1, 0.0L, 0.0L},      // tau = 0 reads the current symbol only
        {-1, 1, -1, 0.0L, 1.0L},
        {1, -1, -1, 1.0L, 0.0L},     // tau = 1: the next symbol alone
        {-1, -1, 1, 1.0L, 1.0L},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Envelope(Symbol(3, c.prev, c.cur, c.next, c.tau)), c.expected)
            << c.prev << " " << c.cur << " " << c.next << " tau " << c.tau;
}

TEST_F(EnvelopeModels, GainStageFollowsTheFadingDownToItsFloor) {
    A[171] = Store6(0.0L);  // m = 0: the level is F whatever the symbol
    A[172] = Store6(0.5L);
    A[173] = Store6(1.0L);
    // F above the floor: F * 2 / (F + 1); at and below it: F * 2 / 1.5.
    const struct {
        long double F;
        long double expected;
    } cases[] = {
        {1.0L, 1.0L},
        {0.75L, 1.5L / 1.75L},
        {0.5L, 1.0L / 1.5L},
        {0.25L, 0.5L / 1.5L},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Envelope(Symbol(2, 1, 1, 1, 0.0L, c.F)), Store6(c.expected).v) << c.F;
    // With A[172] <= 1 and F = 1 the gain is 1 whatever its strength.
    A[171] = Store6(1.0L);
    A[173] = Store6(7.0L);
    EXPECT_EQ(Envelope(Symbol(2, 1, 1, 1, 0.0L)), 1.0L);
}

TEST_F(EnvelopeModels, EnvelopeOfSignalPlusTwoQuadratureInterferenceSamples) {
    // A harmonic interferer of amplitude 0.5 at phase 1 radian: z1 = 0.5 cos 1
    // in phase with the signal, z2 = 0.5 sin 1 in quadrature.
    A[171] = Store6(1.0L);
    A[152] = Store6(0.5L);
    A[154] = Store6(1.0L);
    const long double z1 = Store6(0.5L * cosl(1.0L));
    const long double z2 = Store6(0.5L * sinl(1.0L));
    for (int32_t s : {1, -1}) {
        const long double x = s > 0 ? 1.0L : 0.0L;
        const long double expected = sqrtl((x + z1) * (x + z1) + z2 * z2);
        EXPECT_EQ(Envelope(Symbol(1, s, s, s, 0.0L)), Store6(expected).v) << s;
    }
}

TEST_F(EnvelopeModels, EnvelopeDrawsTwoChannelsOfNoise) {
    A[171] = Store6(1.0L);
    A[151] = Store6(0.3L);
    int32_t ix = IX;
    Real6 z1, z2;
    GaussRandom(GaussianForm::kSum12, ix, Store6(0.3L), Store6(0.0L), z1);
    GaussRandom(GaussianForm::kSum12, ix, Store6(0.3L), Store6(0.0L), z2);
    const long double expected = sqrtl((1.0L + z1) * (1.0L + z1) + z2 * z2);
    EXPECT_EQ(Envelope(Symbol(5, 1, 1, 1, 0.0L)), Store6(expected).v);
    EXPECT_EQ(IX, ix);
}

TEST_F(EnvelopeModels, TwoBranchDifferenceOfEnvelopes) {
    A[171] = Store6(1.0L);
    const struct {
        int32_t prev, cur, next;
        long double tau, expected;
    } cases[] = {
        {-1, 1, -1, 0.0L, 1.0L},
        {1, -1, 1, 0.0L, -1.0L},
        {-1, 1, 1, -0.25L, 0.5L},   // E1 = 0.75, E2 = 0.25
        {1, -1, -1, -0.25L, -0.5L},
        {1, 1, -1, 0.25L, 0.5L},    // the next symbol takes a quarter
        {1, 1, -1, 0.5L, 0.0L},
        {-1, -1, 1, 0.75L, 0.5L},
        {-1, 1, -1, 1.0L, -1.0L},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TwoBranch(Symbol(4, c.prev, c.cur, c.next, c.tau)), c.expected)
            << c.prev << " " << c.cur << " " << c.next << " tau " << c.tau;
    // A neighbour passed as 0 (signal type 2) puts half its weight into
    // each branch, so it adds nothing to the difference.
    EXPECT_EQ(TwoBranch(Symbol(4, 0, 1, 0, 0.5L)), 0.5L);
    EXPECT_EQ(IX, 4711);
}

TEST_F(EnvelopeModels, TwoBranchLimiterClipsToCThenToMinusC) {
    const struct {
        long double c;
        int32_t s;
        long double expected;
    } cases[] = {
        {0.0L, 1, 0.0L},  // the level when the file does not set it
        {0.0L, -1, 0.0L},
        {0.4L, 1, 0.4L},
        {0.4L, -1, -0.4L},
        {2.0L, 1, 1.0L},
        {-0.3L, 1, 0.3L},  // a negative level leaves -c for every input
        {-0.3L, -1, 0.3L},
    };
    for (const auto& c : cases) {
        A[171] = Store6(c.c);
        EXPECT_EQ(TwoBranch(Symbol(2, c.s, c.s, c.s, 0.0L)), Store6(c.expected).v)
            << c.c << " " << c.s;
    }
}

TEST_F(EnvelopeModels, TwoBranchTakesFourChannelsOfNoise) {
    // z1, z2 go to the branch of +1, z3, z4 to the branch of -1.
    A[171] = Store6(5.0L);
    A[151] = Store6(0.2L);
    int32_t ix = IX;
    Real6 z[5];
    for (int k = 1; k <= 4; ++k) GaussRandom(GaussianForm::kSum12, ix, Store6(0.2L), Store6(0.0L), z[k]);
    const long double r1 = sqrtl((1.0L + z[1]) * (1.0L + z[1]) + z[2] * z[2]);
    const long double r2 = sqrtl(z[3] * z[3] + z[4] * z[4]);
    EXPECT_EQ(TwoBranch(Symbol(6, 1, 1, 1, 0.0L)), Store6(r1 - r2).v);
    EXPECT_EQ(IX, ix);
}

// m = -1 divides every level by zero; the previous symbol's level is worked
// out first, so it decides between 0/0 and a plain division by zero, even
// though a positive offset never reads it.
TEST_F(EnvelopeModels, ModulationParameterMinusOneStops) {
    A[171] = Store6(-1.0L);
    EXPECT_EQ(stop_test::StopStatusOf([&] {
            Envelope(Symbol(2, 1, -1, -1, 0.5L));
        }),
                  207);
    EXPECT_EQ(stop_test::StopStatusOf([&] {
            Envelope(Symbol(2, -1, 1, 1, 0.5L));
        }),
                  200);
}

TEST_F(EnvelopeModels, ModulationParameterBeyond32BitsStops) {
    A[171] = Store6(3.0E9L);
    EXPECT_EQ(stop_test::StopStatusOf([&] {
            Envelope(Symbol(2, 1, 1, 1, 0.0L));
        }),
                  207);
}

}  // namespace
