#include <gtest/gtest.h>

#include "base/stop_status_test.h"

#include <cmath>

#include "channel/channel_models.h"
#include "channel/interference.h"
#include "random/random.h"
#include "base/stops.h"

namespace {

struct Limiter : testing::Test {
    RealParams A{};
    Selectors V{};
    ModelState S{};
    int32_t IX = 2024;
    Real6 y = Store6(99.0L);
    void SetUp() override {
        S.correlated_noise = CorrelatedNoiseState{};
        S.pulse_train = PulseTrainState{};
    }
    void Window(long double span, long double spacing) {
        A[171] = Store6(span);
        A[174] = Store6(spacing);
    }
    int32_t n = 3;
    ChannelSymbol Symbol(int32_t prev, int32_t cur, int32_t next, long double tau,
                                long double F = 1.0L, long double c = 1.0L,
                                long double s = 0.0L) {
        return ChannelSymbol{n,           prev,      cur,       next,
                             Store6(tau), Store6(c), Store6(s), Store6(F)};
    }
    long double Run(const ChannelSymbol& sym) {
        LimiterChannel(sym, ChannelContext{A, V, IX, S}, y);
        return y;
    }
};

int32_t AfterUniforms(int32_t ix, int count) {
    for (int i = 0; i < count; ++i) {
        Real6 u;
        UniformRandom(ix, ix, u);
    }
    return ix;
}

// The number of sampling instants is A[171] / A[174] + 1 rounded, halves
// to even; each instant takes one interference sample of two channels.
TEST_F(Limiter, SubSampleCountRoundsHalvesToEven) {
    A[151] = Store6(0.1L);
    const struct {
        long double span, spacing;
        int N;
    } cases[] = {
        {0.0L, 1.0L, 1},  {1.0L, 0.25L, 5}, {1.5L, 1.0L, 2},  // 2.5 gives 2
        {2.5L, 1.0L, 4},                                      // 3.5 gives 4
        {0.4L, 1.0L, 1},  {-1.0L, 1.0L, 0}, {-3.0L, 1.0L, 0}, {1.0L, -0.25L, 0},
    };
    for (const auto& c : cases) {
        Window(c.span, c.spacing);
        IX = 2024;
        Run(Symbol(1, 1, 1, 0.0L));
        EXPECT_EQ(IX, AfterUniforms(2024, 24 * c.N)) << c.span << " / " << c.spacing;
    }
}

TEST_F(Limiter, NoSamplingInstantGivesZeroAndDrawsNothing) {
    Window(-2.0L, 1.0L);
    A[151] = Store6(0.5L);
    EXPECT_EQ(Run(Symbol(1, 1, 1, 0.0L)), 0.0L);
    EXPECT_EQ(IX, 2024);
}

// One instant per case, ideal detector, no interference: the output is the
// symbol in force at the instant.
TEST_F(Limiter, EachInstantReadsTheSymbolInForce) {
    Window(0.0L, 1.0L);
    A[173] = Store6(0.5L);  // keeps the zero next symbol defined
    const struct {
        long double tau;
        long double expected;
    } cases[] = {
        {0.0L, 1.0L},   {0.5L, 1.0L},   {1.0L, 1.0L},  // 0 <= t <= 1: current
        {-0.01L, -1.0L}, {-1.0L, -1.0L},               // early: previous
        {1.01L, 0.0L},                                  // late: next (here 0)
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(Symbol(-1, 1, 0, c.tau)), Store6(c.expected).v) << c.tau;
}

TEST_F(Limiter, InstantAtOneStillReadsTheCurrentSymbol) {
    Window(1.0L, 0.5L);  // N = 3: instants tau, tau + 0.5, tau + 1
    const long double third = Store6(1.0L / 3.0L);
    const long double two_thirds = Store6(third + 1.0L / 3.0L);
    const long double three_thirds = Store6(two_thirds + 1.0L / 3.0L);
    const long double one_back = Store6(two_thirds - 1.0L / 3.0L);
    EXPECT_EQ(Run(Symbol(-1, 1, -1, 0.0L)), three_thirds);
    EXPECT_EQ(Run(Symbol(-1, 1, -1, 0.1L)), one_back);   // 1.1 reads the next
    const long double back_first = Store6(-1.0L / 3.0L);
    const long double back_second = Store6(back_first + 1.0L / 3.0L);
    EXPECT_EQ(Run(Symbol(-1, 1, -1, -0.1L)), Store6(back_second + 1.0L / 3.0L).v);
}

TEST_F(Limiter, AveragesTheNormalisedInPhaseComponent) {
    // No interference, q = 0: every term is s F cos phi / (max(|s F|, A[173]) N);
    // within the current symbol the output is s cos phi.
    Window(1.0L, 0.25L);  // N = 5
    const long double c = Store6(0.6L), s = Store6(0.8L);
    for (int32_t sym : {1, -1}) {
        const long double out = Run(Symbol(0, sym, 0, 0.0L, 1.0L, c, s));
        EXPECT_NEAR(out, sym * 0.6L, 1e-11L) << sym;
    }
    // The divisor floor: F = 0.25 below A[173] = 0.5 halves the output.
    A[173] = Store6(0.5L);
    EXPECT_NEAR(Run(Symbol(0, 1, 0, 0.0L, 0.25L)), 0.5L, 1e-11L);
    A[173] = Store6(0.1L);
    EXPECT_NEAR(Run(Symbol(0, 1, 0, 0.0L, 0.25L)), 1.0L, 1e-11L);
}

TEST_F(Limiter, QuadratureComponentOfTheSignal) {
    Window(0.0L, 1.0L);
    A[172] = Store6(0.5L);
    const long double c = Store6(0.6L), s = Store6(0.8L);
    // I = 0.6 - 0.5 * 0.8 = 0.2, Q = 0.8 + 0.5 * 0.6 = 1.1.
    const long double I = Store6(1.0L * (c * 1 - 0.5L * s));
    const long double Q = Store6(1.0L * (s * 1 + 0.5L * c));
    const long double R = Store6(sqrtl(Q * Q + I * I));
    EXPECT_EQ(Run(Symbol(0, 1, 0, 0.0L, 1.0L, c, s)), Store6(I / R).v);
}

// The second interference channel goes into the in-phase component and the
// first into the quadrature component: a harmonic interferer at phase 0
// adds its whole amplitude to z1, nothing to z2.
TEST_F(Limiter, InterferenceChannelsAreSwapped) {
    Window(0.0L, 1.0L);
    n = 1;  // the harmonic phase starts from A[154] at the first symbol
    A[152] = Store6(1.0L);
    const long double root2 = Store6(sqrtl(2.0L));
    EXPECT_EQ(Run(Symbol(1, 1, 1, 0.0L)), Store6(1.0L / root2).v);
    // With the carrier at a quarter turn most of it lands in the in-phase part.
    A[154] = Store6(1.5707963L);
    const long double z1 = Store6(cosl(Store6(1.5707963L)));
    const long double z2 = Store6(sinl(Store6(1.5707963L)));
    const long double I = Store6(1.0L + z2);
    const long double Q = Store6(0.0L + z1);
    const long double R = Store6(sqrtl(Q * Q + I * I));
    EXPECT_EQ(Run(Symbol(1, 1, 1, 0.0L)), Store6(I / R).v);
}

// Every instant is a separate interference call: the harmonic phase steps
// once per instant and is evaluated at the instant's time.
TEST_F(Limiter, HarmonicInterfererSeesEverySubSample) {
    Window(1.0L, 0.5L);  // N = 3
    A[152] = Store6(0.1L);
    A[153] = Store6(0.25L);
    Run(Symbol(1, 1, 1, 0.0L));
    EXPECT_EQ(S[7].v, Store6(0.75L).v);
}

TEST_F(Limiter, ZeroSpacingDividesByZero) {
    const struct {
        long double span;
        int status;
    } cases[] = {{1.0L, 200}, {0.0L, 207}};
    for (const auto& c : cases) {
        Window(c.span, 0.0L);
        EXPECT_EQ(stop_test::StopStatusOf([&] {
                Run(Symbol(1, 1, 1, 0.0L));
            }),
                      c.status);
    }
}

TEST_F(Limiter, SubSampleCountBeyond32BitsIsInvalid) {
    Window(1.0E10L, 1.0L);
    EXPECT_EQ(stop_test::StopStatusOf([&] {
            Run(Symbol(1, 1, 1, 0.0L));
        }),
                  207);
}

TEST_F(Limiter, ZeroEnvelopeWithoutFloorIsZeroByZero) {
    Window(0.0L, 1.0L);
    EXPECT_EQ(stop_test::StopStatusOf([&] {
            Run(Symbol(1, 1, 1, 0.0L, 0.0L));
        }),
                  207);
}

}  // namespace
