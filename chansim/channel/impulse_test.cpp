/*
 * Checks the random pulses and the pulse train by replaying the generator: a copy of IX is
 * advanced by the draws a call should make, the result is worked out again from them, and both are
 * compared exactly. Equal generator values then also confirm how many draws were made. The
 * parameters, the model state and IX live in the fixture and carry over between calls, so within a
 * test the order of calls matters. The last test goes through AdditiveInterference instead, to
 * check how the parts reach the channels.
 */
#include <gtest/gtest.h>

#include "base/stop_status_test.h"

#include <cmath>

#include "channel/interference.h"
#include "random/random.h"
#include "base/stops.h"

namespace {

// IX and S are changed in place by each call, so a remainder, a train centre or a generator step
// is seen by the next one. A test that expects no draw compares IX with its starting value.
struct Impulse : testing::Test {
    RealParams A{};
    ModelState S{};
    int32_t IX = 424242;
    Real6 p1{}, p2{};
    void SetUp() override { S.pulse_train = PulseTrainState{}; }
    // K is passed as 1, but RandomPulses does not read it and delivers both parts; dropping the
    // second is left to AdditiveInterference.
    void Pulses(int32_t n, long double W) { RandomPulses({n, 1, Store6(W), Store6(0.0L)}, {A, IX, S}, p1, p2); }
    // PulseTrain adds to z1 and z2, so the caller must give them a starting value.
    void Train(int32_t n, long double t, Real6& z1, Real6& z2) {
        PulseTrain({n, 1, Store6(1.0L), Store6(t)}, {A, IX, S}, z1, z2);
    }
};

// Advances the caller's copy in place, leaving the fixture's IX alone.
long double Uniform(int32_t& ix) {
    Real6 u;
    UniformRandom(ix, ix, u);
    return u;
}

// A pulse needs A[155] > u, which a zero or negative probability never meets. The call returns
// after that one draw, before position and phase are drawn.
TEST_F(Impulse, NoPulseDrawsOneUniform) {
    A[156] = Store6(1.0L);
    A[157] = Store6(1.0L);
    for (long double probability : {0.0L, -0.5L}) {
        A[155] = Store6(probability);
        for (int32_t n = 1; n <= 3; ++n) {
            int32_t ix = IX;
            Uniform(ix);
            Pulses(n, 1.0L);
            EXPECT_EQ(IX, ix);
            EXPECT_EQ(p1.v, 0.0L);
            EXPECT_EQ(p2.v, 0.0L);
            EXPECT_EQ(S[8].v, 0.0L);
            EXPECT_EQ(S[9].v, 0.0L);
        }
    }
}

// Window and pulse one symbol long: the pulse centre lies uniformly in
// [0, 1) after the window centre, the window sees 1 - t0 of it and the next
// window the rest.
TEST_F(Impulse, OneSymbolPulseSpillsIntoTheNextSymbol) {
    // W = D = 1 gives c = 1, d = 0, h = 1 and k = 0, so t0 is the second uniform itself. With t0 =
    // 0.2 the amplitude 0.75 splits into 0.6 now and 0.15 for the next symbol.
    A[155] = Store6(1.0L);
    A[156] = Store6(0.75L);
    A[157] = Store6(1.0L);
    int32_t ix = IX;
    // The draws come as probability, position, phase; the first decides only whether there is a
    // pulse and is dropped here.
    Uniform(ix);
    const long double t0 = Uniform(ix);
    const long double psi = 6.28219L * Uniform(ix);
    Pulses(1, 1.0L);
    EXPECT_EQ(IX, ix);
    const long double a = A[156];
    EXPECT_EQ(p1.v, Store6(a * (1.0L - t0) * sinl(psi)).v);
    EXPECT_EQ(p2.v, Store6(a * (1.0L - t0) * cosl(psi)).v);
    const Real6 spill1 = Store6(a * t0 * sinl(psi));
    const Real6 spill2 = Store6(a * t0 * cosl(psi));
    EXPECT_EQ(S[8].v, spill1.v);
    EXPECT_EQ(S[9].v, spill2.v);

    // The next symbol hands out the remainder and draws nothing.
    Pulses(2, 1.0L);
    EXPECT_EQ(IX, ix);
    EXPECT_EQ(p1.v, spill1.v);
    EXPECT_EQ(p2.v, spill2.v);
    EXPECT_EQ(S[8].v, 0.0L);
    EXPECT_EQ(S[9].v, 0.0L);

    // And the one after that has a new pulse.
    Pulses(3, 1.0L);
    for (int i = 0; i < 3; ++i) Uniform(ix);
    EXPECT_EQ(IX, ix);
}

// One nonzero part is enough to make a remainder pending. The symbol number must not be 1, which
// would clear the remainder first.
TEST_F(Impulse, PendingRemainderIsHandedOutWhateverItsSigns) {
    A[155] = Store6(1.0L);
    A[156] = Store6(1.0L);
    A[157] = Store6(1.0L);
    const long double pairs[][2] = {{-0.5L, 0.0L}, {0.0L, -0.25L}, {0.125L, -3.0L}};
    for (const auto& pair : pairs) {
        S[8] = Store6(pair[0]);
        S[9] = Store6(pair[1]);
        Pulses(7, 1.0L);
        EXPECT_EQ(IX, 424242);
        EXPECT_EQ(p1.v, Store6(pair[0]).v);
        EXPECT_EQ(p2.v, Store6(pair[1]).v);
        EXPECT_EQ(S[8].v, 0.0L);
        EXPECT_EQ(S[9].v, 0.0L);
    }
}

// Probability 0 makes the expected output zero, so a remainder that survived would show up as 0.3.
TEST_F(Impulse, FirstSymbolClearsARemainder) {
    A[155] = Store6(0.0L);
    A[156] = Store6(1.0L);
    S[8] = Store6(0.3L);
    S[9] = Store6(-0.3L);
    Pulses(1, 1.0L);
    EXPECT_EQ(p1.v, 0.0L);
    EXPECT_EQ(p2.v, 0.0L);
    EXPECT_EQ(S[8].v, 0.0L);
    EXPECT_EQ(S[9].v, 0.0L);
    EXPECT_NE(IX, 424242);  // a pulse was considered
}

// A short pulse in a short window: the centre lies in [-0.5, c - 0.5), often
// beyond the overlap, and the amplitude is then negative. No remainder.
TEST_F(Impulse, ShortPulseOutsideTheWindowHasNegativeAmplitude) {
    A[155] = Store6(2.0L);
    A[156] = Store6(1.0L);
    A[157] = Store6(0.2L);
    // Formed from the stored widths, because 0.2 is rounded by Store6 and the comparisons below
    // are exact.
    const long double c = (Store6(0.2L) + Store6(0.2L)) / 2.0L;
    int negative = 0;
    for (int32_t n = 1; n <= 200; ++n) {
        int32_t ix = IX;
        Uniform(ix);
        const long double t0 = Uniform(ix) * c + -0.5L;
        // No remainder arises, since t0 stays below f = 0.8; each call therefore makes three fresh
        // draws and the replay stays in step.
        const long double psi = 6.28219L * Uniform(ix);
        const long double g = A[156] * (c - fabsl(t0)) / c;
        Pulses(n, 0.2L);
        ASSERT_EQ(IX, ix);
        ASSERT_EQ(p1.v, Store6(g * sinl(psi)).v);
        ASSERT_EQ(p2.v, Store6(g * cosl(psi)).v);
        ASSERT_EQ(S[8].v, 0.0L);
        ASSERT_EQ(S[9].v, 0.0L);
        if (g < 0.0L) ++negative;
    }
    EXPECT_GT(negative, 0);
}

TEST_F(Impulse, PulseInsideAWiderWindowHasFullAmplitude) {
    A[155] = Store6(1.0L);
    A[156] = Store6(0.5L);
    A[157] = Store6(0.25L);
    // W = 2: c = 1.125, d = 0.875, h = 1, k = 0.0625; t0 < 0.875 is inside.
    for (int32_t n = 2; n <= 100; ++n) {
        int32_t ix = IX;
        Uniform(ix);
        const long double t0 = Uniform(ix) + 0.0625L;
        const long double psi = 6.28219L * Uniform(ix);
        Pulses(n, 2.0L);
        if (t0 <= Store6(0.875L).v) {
            ASSERT_EQ(p1.v, Store6(A[156] * sinl(psi)).v);
            ASSERT_EQ(p2.v, Store6(A[156] * cosl(psi)).v);
            ASSERT_EQ(S[8].v, 0.0L);
        }
        // A centre beyond 0.875 leaves a remainder, which the next call would hand out without
        // drawing; clearing it keeps the replay in step.
        S[8] = S[9] = Store6(0.0L);
    }
}

// All widths are zero, so t0 = -0.5 and the amplitude is -0.5 / 0: a plain division by zero,
// status 200, not the 207 of 0/0.
TEST_F(Impulse, ZeroWidthWindowDividesByZero) {
    A[155] = Store6(1.0L);
    A[156] = Store6(1.0L);
    A[157] = Store6(0.0L);
    EXPECT_EQ(stop_test::StopStatusOf([&] {
            Pulses(1, 0.0L);
        }),
                  200);
}

// Symbol 1 sets the centre to 0 and the phasor to (0, 1). At T = 1 the shape is (1.5 - 1) / (1.5 -
// 0.5) = 0.5, so z2 grows by 1 to 1.25 and z1 keeps its 0.5.
TEST_F(Impulse, FirstTrainPulseIsSeenOnTheQuadratureOnly) {
    A[201] = Store6(2.0L);
    A[202] = Store6(3.0L);  // the pulse centred at 0 reaches past time 1
    A[203] = Store6(1.0L);
    A[204] = A[205] = Store6(10.0L);
    Real6 z1 = Store6(0.5L), z2 = Store6(0.25L);
    Train(1, 0.0L, z1, z2);
    EXPECT_EQ(z1.v, 0.5L);
    EXPECT_EQ(z2.v, 0.25L + 2.0L * (1.5L - 1.0L) / (1.5L - 0.5L));
    EXPECT_EQ(IX, 424242);  // still inside the first pulse: nothing set up
    EXPECT_EQ(S.pulse_train.r.v, 1.0L);
}

// With the top at least as wide as the pulse, the flank formula, which would divide by zero at
// equal widths, is not reached. A top of 4 still ends at the half width 1.5; the times T run from
// 0.01 to 1.49.
TEST_F(Impulse, TrainPulseIsRectangularWhenTheTopIsAsWide) {
    A[201] = Store6(1.0L);
    A[202] = Store6(3.0L);
    A[204] = A[205] = Store6(10.0L);
    for (long double top : {3.0L, 4.0L}) {
        A[203] = Store6(top);
        for (long double t : {-0.99L, -0.5L, 0.0L, 0.49L}) {
            Real6 z1 = Store6(0.0L), z2 = Store6(0.0L);
            Train(1, t, z1, z2);
            EXPECT_EQ(z2.v, 1.0L) << "top " << top << " t " << t;
        }
    }
}

// The sample is taken before the new pulse is set up, so that pulse cannot be seen in the same
// call, even if it covers T.
TEST_F(Impulse, TrainSetsUpOneNewPulsePerCall) {
    A[201] = Store6(1.0L);
    A[202] = Store6(1.0L);
    A[203] = Store6(0.5L);
    A[204] = Store6(0.5L);
    A[205] = Store6(1.5L);
    Real6 z1 = Store6(0.0L), z2 = Store6(0.0L);
    // T = 1 lies past the first pulse (centre 0, half width 0.5).
    int32_t ix = IX;
    const long double u = Uniform(ix);
    Real6 a1, a2;
    GaussRandom(GaussianForm::kSum12, ix, Store6(1.0L), Store6(0.0L), a1);
    GaussRandom(GaussianForm::kSum12, ix, Store6(1.0L), Store6(0.0L), a2);
    Train(1, 0.0L, z1, z2);
    EXPECT_EQ(z1.v, 0.0L);
    EXPECT_EQ(z2.v, 0.0L);
    EXPECT_EQ(IX, ix);
    // For example, u = 0.5 puts the centre at 0 + 0.5 + 0.5 * 1 = 1.
    const Real6 centre = Store6(0.0L + A[204] + u * (A[205] - A[204]));
    EXPECT_EQ(S[14].v, centre.v);
    EXPECT_EQ(S.pulse_train.a1.v, a1.v);
    EXPECT_EQ(S.pulse_train.a2.v, a2.v);
    EXPECT_EQ(S.pulse_train.r.v, Store6(sqrtl(a1 * a1 + a2 * a2)).v);

    // Far ahead of the centre: the pulse is not seen and only one new pulse
    // (one uniform and two Gaussian draws) is set up.
    Train(50, 0.0L, z1, z2);
    EXPECT_EQ(z1.v, 0.0L);
    EXPECT_EQ(z2.v, 0.0L);
    const long double u2 = Uniform(ix);
    GaussRandom(GaussianForm::kSum12, ix, Store6(1.0L), Store6(0.0L), a1);
    GaussRandom(GaussianForm::kSum12, ix, Store6(1.0L), Store6(0.0L), a2);
    EXPECT_EQ(IX, ix);
    // The centre moves on by at most 1.5 per call, so it is still no later than 3 while T is 50.
    EXPECT_EQ(S[14].v, Store6(centre + A[204] + u2 * (A[205] - A[204])).v);
}

TEST_F(Impulse, TrainFlankAndPhasorOfALaterPulse) {
    A[201] = Store6(0.5L);
    A[202] = Store6(2.0L);
    A[203] = Store6(1.0L);
    // The state is preset by hand, so the calls use n = 9; symbol 1 would overwrite it.
    S[14] = Store6(10.0L);
    S.pulse_train = PulseTrainState{Store6(0.6L), Store6(-0.8L), Store6(1.0L)};
    Real6 z1 = Store6(0.0L), z2 = Store6(0.0L);
    Train(9, 0.25L, z1, z2);  // T = 9.25: on the rising flank, shape 0.5
    const long double shape = (1.0L - 0.75L) / (1.0L - 0.5L);
    EXPECT_EQ(z1.v, Store6(A[201] * Store6(0.6L) * shape / 1.0L).v);
    EXPECT_EQ(z2.v, Store6(A[201] * Store6(-0.8L) * shape / 1.0L).v);
    EXPECT_EQ(IX, 424242);
    z1 = z2 = Store6(0.0L);
    Train(9, -0.5L, z1, z2);  // T = 8.5: before the pulse
    EXPECT_EQ(z1.v, 0.0L);
    EXPECT_EQ(z2.v, 0.0L);
}

// T falls on the centre, where the shape is 1, and the zero phasor over its zero length gives 0/0,
// hence 207.
TEST_F(Impulse, TrainPhasorOfZeroLengthIsAnInvalidOperation) {
    A[201] = Store6(1.0L);
    A[202] = Store6(2.0L);
    S[14] = Store6(5.0L);
    S.pulse_train = PulseTrainState{Store6(0.0L), Store6(0.0L), Store6(0.0L)};
    EXPECT_EQ(stop_test::StopStatusOf([&] {
            Real6 z1 = Store6(0.0L);
            Real6 z2 = Store6(0.0L);
            Train(5, 0.0L, z1, z2);
        }),
                  207);
}

TEST_F(Impulse, PulsesReachTheChannelsThroughTheInterference) {
    A[155] = Store6(1.0L);
    A[156] = Store6(1.0L);
    A[157] = Store6(1.0L);
    for (int32_t K : {1, 2}) {
        // Refilled for each K because the call empties it. With a remainder pending nothing is
        // drawn, so the expected values are exact.
        S[8] = Store6(0.25L);
        S[9] = Store6(-0.5L);
        InterferenceSample z;
        AdditiveInterference({4, K, Store6(1.0L), Store6(0.0L)}, {A, IX, S}, z);
        EXPECT_EQ(z.z1.v, 0.25L);
        EXPECT_EQ(z.z2.v, K == 1 ? 0.0L : -0.5L);
    }
    // The pulse train writes the second channel whatever K.
    A[156] = Store6(0.0L);
    // Zero amplitude in A[156] switches the random pulses off. T = 1 lies under the flat top of
    // the first pulse, whose phasor (0, 1) puts the full amplitude into z2 even for K = 1.
    A[201] = Store6(1.0L);
    A[202] = Store6(4.0L);
    A[203] = Store6(4.0L);
    InterferenceSample z;
    AdditiveInterference({1, 1, Store6(1.0L), Store6(0.0L)}, {A, IX, S}, z);
    EXPECT_EQ(z.z1.v, 0.0L);
    EXPECT_EQ(z.z2.v, 1.0L);
}

}  // namespace
