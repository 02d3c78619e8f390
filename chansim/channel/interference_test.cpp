/*
 * Checks AdditiveInterference by working out the expected sample beside it and comparing the two,
 * mostly for exact equality. The expected values come from a copy of the generator state, drawn in
 * the same order as the component draws, and are rounded with Store6 at the same steps; a changed
 * draw order or a missing rounding therefore shows as a difference. Comparing IX with that copy
 * proves how many numbers were used. The last tests cover the console lines of the reserved
 * components and the stop for a wrong channel count.
 */
#include "channel/interference.h"

#include <gtest/gtest.h>

#include "base/stop_status_test.h"

#include <cmath>

#include "base/console_capture_test.h"
#include "random/random.h"
#include "base/stops.h"

namespace {

// GoogleTest builds a new fixture for every test, so switches set in A and state left in S do not
// reach the next one.
struct Interference : testing::Test {
    RealParams A = console_test::RecordedParams();
    ModelState S{};
    int32_t IX = 12345;
    InterferenceSample z{};
    void SetUp() override {
        S.correlated_noise = CorrelatedNoiseState{};
        S.pulse_train = PulseTrainState{};
    }
    // A, IX and S are passed by reference, so successive calls continue the same run. The instant
    // on the run's time axis is n + t.
    void Call(int32_t n, int32_t K, long double t = 0.0L, long double W = 1.0L) {
        AdditiveInterference({n, K, Store6(W), Store6(t)}, {A, IX, S}, z);
    }
};

// The generator state after k uniform draws from ix.
int32_t Advance(int32_t ix, int k) {
    // The state is both input and output of each draw; the number itself is dropped.
    for (int i = 0; i < k; ++i) {
        Real6 u;
        UniformRandom(ix, ix, u);
    }
    return ix;
}

// Moves the caller's ix on by the twelve uniforms of one Gaussian number, so the order of these
// calls in a test is the expected draw order.
Real6 Gauss(int32_t& ix, long double sigma) {
    Real6 g;
    GaussRandom(GaussianForm::kSum12, ix, Store6(sigma), Store6(0.0L), g);
    return g;
}

TEST_F(Interference, EverySwitchOffGivesZerosAndDrawsNothing) {
    A[153] = Store6(0.7L);  // parameters of switched-off components are not read
    A[160] = Store6(2.0L);
    A[151] = Store6(-1.0L);  // negative is off too
    for (int32_t K : {1, 2, 4}) {
        // The 9s show that all four outputs are overwritten, even those beyond K.
        z = InterferenceSample{Store6(9), Store6(9), Store6(9), Store6(9)};
        Call(3, K, 0.2L);
        EXPECT_EQ(z.z1.v, 0.0L);
        EXPECT_EQ(z.z2.v, 0.0L);
        EXPECT_EQ(z.z3.v, 0.0L);
        EXPECT_EQ(z.z4.v, 0.0L);
        EXPECT_EQ(IX, 12345);
    }
}

TEST_F(Interference, GaussianNoiseDrawsTwelveUniformsPerChannel) {
    A[151] = Store6(0.3L);
    const struct {
        int32_t K;
        int channels;
    } cases[] = {{1, 1}, {2, 2}, {4, 4}};
    for (const auto& c : cases) {
        IX = 777;
        int32_t ix = 777;
        // Entries beyond the channel count stay 0: for K = 2, z3 and z4 must be 0 and the state
        // must lie 24 uniforms on.
        Real6 expected[5] = {};
        for (int k = 1; k <= c.channels; ++k) expected[k] = Gauss(ix, 0.3L);
        Call(2, c.K);
        EXPECT_EQ(IX, Advance(777, 12 * c.channels)) << "K=" << c.K;
        EXPECT_EQ(z.z1.v, expected[1].v);
        EXPECT_EQ(z.z2.v, expected[2].v);
        EXPECT_EQ(z.z3.v, expected[3].v);
        EXPECT_EQ(z.z4.v, expected[4].v);
    }
}

TEST_F(Interference, HarmonicWithoutStepIsConstantOnTheCarrierPhase) {
    A[152] = Store6(0.8L);
    A[154] = Store6(0.6L);
    for (int32_t n = 1; n <= 4; ++n) {
        Call(n, 2);
        EXPECT_EQ(z.z1.v, Store6(A[152] * cosl(A[154])).v);
        EXPECT_EQ(z.z2.v, Store6(A[152] * sinl(A[154])).v);
    }
    EXPECT_EQ(IX, 12345);
    Call(5, 1);
    EXPECT_EQ(z.z2.v, 0.0L);  // one channel: no quadrature part
}

TEST_F(Interference, HarmonicIsSeenAtTheSamplingTime) {
    A[152] = Store6(1.0L);
    A[153] = Store6(0.5L);
    // The first symbol starts at phase 0, so the sample is taken at 0 + 0.5 * 0.25 = 0.125.
    Call(1, 1, 0.25L);
    EXPECT_EQ(z.z1.v, Store6(cosl(0.125L)).v);
    EXPECT_EQ(S[7].v, 0.5L);  // the stored phase advances by the whole step
    // Starts from the stored 0.5 and looks half a symbol back: 0.5 - 0.5 * 0.5 = 0.25.
    Call(2, 1, -0.5L);
    EXPECT_EQ(z.z1.v, Store6(cosl(0.25L)).v);
}

TEST_F(Interference, HarmonicPhaseWrapsAtTenTurns) {
    A[152] = Store6(1.0L);
    A[153] = Store6(1.0L);
    // After 62 steps of 1 the phase is still below 62.83186, about ten turns; the 63rd step passes
    // it and the stored constant is subtracted.
    for (int32_t n = 1; n <= 62; ++n) Call(n, 1);
    EXPECT_EQ(S[7].v, 62.0L);
    Call(63, 1);
    EXPECT_EQ(S[7].v, Store6(63.0L - Store6(62.83186L)).v);
    EXPECT_NEAR(S[7].v, 0.16814L, 1E-9L);

    // A negative step wraps the other way. 200 steps of 1.7 make 340, enough for five wraps.
    A[153] = Store6(-1.7L);
    for (int32_t n = 1; n <= 200; ++n) {
        Call(n, 1);
        ASSERT_LE(S[7].v, 0.0L);
        ASSERT_GT(S[7].v, -62.83186L);
    }
}

TEST_F(Interference, HarmonicRestartsOnEveryCallForTheFirstSymbol) {
    A[152] = Store6(1.0L);
    A[153] = Store6(1.0L);
    A[154] = Store6(0.25L);
    // A leftover phase that must be ignored: each call with n = 1 starts from A[154] = 0.25 and
    // leaves 1.25.
    S[7] = Store6(5.0L);
    Call(1, 1);
    const Real6 first = z.z1;
    Call(1, 1, 0.0L);
    EXPECT_EQ(z.z1.v, first.v);
    EXPECT_EQ(S[7].v, 1.25L);
    Call(0, 1);  // n <= 1
    EXPECT_EQ(z.z1.v, first.v);
}

// With decay 0 the correlation is 1 and the innovation's weight is 0, so the first value stays.
// The first call draws two Gaussians per channel, the starting value and the innovation; later
// calls draw only the innovation.
TEST_F(Interference, CorrelatedNoiseWithoutDecayKeepsItsFirstValue) {
    A[206] = Store6(0.5L);
    int32_t ix = IX;
    Real6 kept[5];
    for (int k = 1; k <= 4; ++k) {
        kept[k] = Gauss(ix, 0.5L);
        Gauss(ix, 0.5L);  // innovation, weighed by 0
    }
    Call(1, 4, 0.3L);
    EXPECT_EQ(IX, ix);
    for (int32_t n = 2; n <= 5; ++n) {
        Call(n, 4, -0.2L);
        EXPECT_EQ(z.z1.v, kept[1].v);
        EXPECT_EQ(z.z2.v, kept[2].v);
        EXPECT_EQ(z.z3.v, kept[3].v);
        EXPECT_EQ(z.z4.v, kept[4].v);
    }
    EXPECT_EQ(IX, Advance(ix, 4 * 4 * 12));  // one Gaussian per channel and call
}

TEST_F(Interference, CorrelatedNoiseFollowsTheDistanceInTime) {
    A[206] = Store6(1.0L);
    A[160] = Store6(0.5L);
    // Sampling instants 1.0, 2.3 and 2.1 (earlier than the one before).
    const long double times[][2] = {{1, 0.0L}, {2, 0.3L}, {3, -0.9L}};
    int32_t ix = IX;
    Real6 x = Gauss(ix, 1.0L);
    // The starting value belongs to time 0, so the distances are 1.0, 1.3 and 0.2, the last one
    // backwards and taken as its absolute value.
    long double prev = 0.0L;
    for (const auto& s : times) {
        const int32_t n = static_cast<int32_t>(s[0]);
        const long double T = n + Store6(s[1]).v;
        const Real6 rho = Store6(expl(-fabsl(T - prev) * 0.5L));
        // Must follow rho, which needs the old instant. The next distance is measured from this
        // rounded value, not from T.
        prev = Store6(T);
        const Real6 w = Gauss(ix, 1.0L);
        x = Store6(rho * x + sqrtl(1.0L - rho * rho) * w);
        Call(n, 1, s[1]);
        EXPECT_EQ(z.z1.v, x.v) << "n=" << n;
        EXPECT_EQ(S.correlated_noise.prev_time.v, prev);
    }
    EXPECT_EQ(IX, ix);
}

TEST_F(Interference, NegativeDecayRateIsAnInvalidOperation) {
    A[206] = Store6(1.0L);
    A[160] = Store6(-0.1L);
    EXPECT_EQ(stop_test::StopStatusOf([&] {
            Call(1, 1);
            Call(2, 1);
        }),
                  207);
}

// Gaussian noise first, then the harmonic interferer, then the correlated
// noise; each addition stored.
TEST_F(Interference, ComponentsAreTakenInTheirFixedOrder) {
    A[151] = Store6(0.2L);
    A[152] = Store6(0.4L);
    A[154] = Store6(1.0L);
    A[206] = Store6(0.1L);
    int32_t ix = IX;
    const Real6 g1 = Gauss(ix, 0.2L);
    const Real6 g2 = Gauss(ix, 0.2L);
    const Real6 x1 = Gauss(ix, 0.1L);
    // This innovation has weight 0 but is still drawn, and it comes before the second channel's
    // starting value.
    Gauss(ix, 0.1L);
    const Real6 x2 = Gauss(ix, 0.1L);
    Gauss(ix, 0.1L);
    Call(1, 2);
    // Rounded before the correlated noise is added; a single sum of all three could differ in the
    // last bits.
    const Real6 h1 = Store6(g1 + A[152] * cosl(1.0L));
    const Real6 h2 = Store6(g2 + A[152] * sinl(1.0L));
    EXPECT_EQ(z.z1.v, Store6(h1 + x1).v);
    EXPECT_EQ(z.z2.v, Store6(h2 + x2).v);
    EXPECT_EQ(IX, ix);
}

TEST_F(Interference, ReservedComponentsWriteTheirLineOnEveryCall) {
    A[158] = Store6(1.0L);
    // Any value above 0 switches a component on, not just 1.
    A[159] = Store6(0.5L);
    console_test::StartCapture();
    Call(1, 1);
    Call(2, 4);
    const std::string out = console_test::EndCapture();
    const std::string lines = console_test::Cp866(
        "Procedure R08B1 отсутствует;\nProcedure R08B2 отсутствует;\n");
    EXPECT_EQ(out, lines + lines);
    EXPECT_EQ(IX, 12345);
    EXPECT_EQ(z.z1.v, 0.0L);
}

TEST_F(Interference, ChannelCountOtherThanOneTwoOrFourStops) {
    for (int32_t K : {0, 3, 5, -2}) {
        const std::string path = console_test::ChildOutputPath();
        // The stop ends the process, so the call runs in a child. Its output goes to a file whose
        // path is chosen beforehand, for the parent to read.
        EXPECT_EXIT(
            {
                stop_test::EndAsTheProgram([&] {
                    console_test::RedirectChildOutput(path);
                    Call(1, K);
                });
            },
            testing::ExitedWithCode(1), "");
        EXPECT_EQ(console_test::ChildOutput(path),
                  console_test::Cp866(" Неверно задано количество каналов аддитивной помехи K= ") +
                      std::to_string(K) + "\n");
    }
}

}  // namespace
