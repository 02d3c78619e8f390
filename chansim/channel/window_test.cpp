/*
 * Checks the two window channels symbol by symbol. Each channel forms levels for the previous,
 * current and next symbol, averages them over a window of width w = A[171] that starts tau into
 * the current symbol, and then adds noise and interference; the amplitude form ends in a gain
 * stage driven by the fading. A test writes the parameters into A, calls a channel through a
 * ChannelContext and reads the sample from y, while the channel's random draws advance IX.
 * Expected values repeat the arithmetic in long double and round with Store6, so results are
 * compared exactly, without a tolerance.
 */
#include <gtest/gtest.h>

#include "base/stop_status_test.h"

#include <cmath>
#include <iterator>

#include "channel/channel_models.h"
#include "channel/interference.h"
#include "random/random.h"
#include "base/stops.h"

namespace {

// googletest builds a new fixture for each test, so parameters left at zero keep their noise or
// interference term out of the result, and a test sets only the entries it needs.
struct WindowChannel : testing::Test {
    RealParams A{};
    Selectors V{};
    ModelState S{};
    int32_t IX = 99;
    Real6 y{};
    void SetUp() override { S.correlated_noise = CorrelatedNoiseState{}; }
};

// The defaults (fading 1, cos 1, sin 0) make the coherent level equal to the symbol itself while
// A[172] is 0, so a test can state its expected mean directly in symbol values.
ChannelSymbol Symbol(int32_t prev, int32_t cur, int32_t next, long double tau,
                     long double fading = 1.0L, long double cos_phi = 1.0L,
                     long double sin_phi = 0.0L) {
    return ChannelSymbol{5, prev, cur, next, Store6(tau), Store6(cos_phi), Store6(sin_phi),
                         Store6(fading)};
}

// Levels -1, +1, -1 for the previous, current and next symbol.
TEST_F(WindowChannel, MeanLevelOverTheWindow) {
    // For tau above 1 - w the mean is (cur * (1 - tau) + next * (tau + w - 1)) / w: with w = 0.5
    // and tau = 0.75 that is (0.25 - 0.25) / 0.5 = 0. For tau between -w and 0 it is (cur * (w +
    // tau) - prev * tau) / w. With w = 0 the late branch starts only above tau = 1, so tau = 1
    // still gives the current symbol without a division.
    const struct {
        long double w, tau, expected;
    } cases[] = {
        {0.5L, 0.0L, 1.0L},     // inside the current symbol
        {0.5L, 0.5L, 1.0L},     // tau = 1 - w: still inside
        {0.5L, 0.75L, 0.0L},    // half in the next symbol
        {0.5L, 1.0L, -1.0L},    // tau = 1: wholly in the next
        {0.5L, -0.25L, 0.0L},   // tau = -w/2: the average with the previous
        {0.5L, -0.5L, -1.0L},   // tau = -w: wholly in the previous
        {0.5L, -0.75L, -1.0L},  // earlier still
        {1.0L, 0.0L, 1.0L},
        {1.0L, 0.25L, 0.5L},    // 0.75 of the current, 0.25 of the next
        {0.0L, 0.0L, 1.0L},     // a point window
        {0.0L, 1.0L, 1.0L},
        {0.0L, -0.1L, -1.0L},
    };
    for (const auto& c : cases) {
        A[171] = Store6(c.w);
        CoherentWindowChannel(Symbol(-1, 1, -1, c.tau), ChannelContext{A, V, IX, S}, y);
        EXPECT_EQ(y.v, c.expected) << "w=" << c.w << " tau=" << c.tau;
    }
    // With every noise and interference parameter at zero the channel must not draw, or later
    // random sequences would shift.
    EXPECT_EQ(IX, 99);
}

TEST_F(WindowChannel, CoherentLevelsCarryTheQuadratureOffset) {
    A[171] = Store6(0.5L);
    A[172] = Store6(0.3L);
    // The factors pass through Store6 first, so the expected products start from the same rounded
    // inputs that the channel receives.
    const long double F = Store6(0.8L), c = Store6(0.6L), s = Store6(0.8L);
    // The offset A[172] * s does not change sign with the symbol, so the two levels are not mirror
    // images: 0.8 * (0.6 - 0.24) = 0.288 against 0.8 * (-0.6 - 0.24) = -0.672.
    const Real6 plus = Store6(F * (1.0L * c - A[172] * s));
    const Real6 minus = Store6(F * (-1.0L * c - A[172] * s));
    CoherentWindowChannel(Symbol(-1, 1, -1, 0.0L, 0.8L, 0.6L, 0.8L), ChannelContext{A, V, IX, S}, y);
    EXPECT_EQ(y.v, plus.v);
    CoherentWindowChannel(Symbol(1, -1, 1, 0.0L, 0.8L, 0.6L, 0.8L), ChannelContext{A, V, IX, S}, y);
    EXPECT_EQ(y.v, minus.v);
    // Both products formed, combined, then divided by w.
    const Real6 tau = Store6(0.7L);
    CoherentWindowChannel(Symbol(1, -1, 1, 0.7L, 0.8L, 0.6L, 0.8L), ChannelContext{A, V, IX, S}, y);
    // The window covers 0.3 of the current symbol and 0.2 of the next: -0.672 * 0.3 + 0.288 * 0.2
    // = -0.144, which divided by 0.5 gives about -0.288.
    const long double mixed = minus * (1.0L - tau) + plus * (tau + A[171] - 1.0L);
    EXPECT_EQ(y.v, Store6(mixed / A[171]).v);
    const Real6 early = Store6(-0.1L);
    CoherentWindowChannel(Symbol(1, -1, 1, -0.1L, 0.8L, 0.6L, 0.8L), ChannelContext{A, V, IX, S}, y);
    // Here tau is negative, so subtracting plus * early adds the previous symbol's share: -0.672 *
    // 0.4 + 0.288 * 0.1 = -0.24, or about -0.48 after the division.
    const long double mixed_early = minus * (A[171] + early) - plus * early;
    EXPECT_EQ(y.v, Store6(mixed_early / A[171]).v);
}

// The level is (1 + m * symbol) / (1 + m) with m = A[172], so a +1 always has full amplitude and a
// -1 drops to (1 - m) / (1 + m), here 0.5 / 1.5.
TEST_F(WindowChannel, AmplitudeKeyingLevels) {
    A[171] = Store6(1.0L);
    A[172] = Store6(0.5L);
    AmplitudeWindowChannel(Symbol(-1, 1, -1, 0.0L), ChannelContext{A, V, IX, S}, y);
    EXPECT_EQ(y.v, 1.0L);
    AmplitudeWindowChannel(Symbol(1, -1, 1, 0.0L), ChannelContext{A, V, IX, S}, y);
    EXPECT_EQ(y.v, Store6(0.5L / 1.5L).v);
    A[172] = Store6(0.0L);  // no modulation: every symbol looks alike
    // With m = 0 the level is 1 for either symbol, which leaves fading times cos_phi: 0.5 * 0.5 =
    // 0.25.
    AmplitudeWindowChannel(Symbol(1, -1, 1, 0.0L, 0.5L, 0.5L), ChannelContext{A, V, IX, S}, y);
    EXPECT_EQ(y.v, 0.25L);
}

TEST_F(WindowChannel, AmplitudeGainStageFollowsTheFading) {
    A[171] = Store6(1.0L);
    A[172] = Store6(0.0L);
    A[173] = Store6(0.5L);
    A[174] = Store6(1.0L);
    // The gain is 2 / (1 + max(F, 0.5)) for these parameters, A[173] being the floor. F = 0.25
    // therefore gets the same factor 2 / 1.5 as F = 0.5, and the output falls with the fading from
    // there on.
    const struct {
        long double F, expected;
    } cases[] = {
        {1.0L, 1.0L},
        {0.75L, 0.75L * 2.0L / 1.75L},
        {0.5L, 0.5L * 2.0L / 1.5L},
        {0.25L, 0.25L * 2.0L / 1.5L},  // below the lowest followed amplitude
    };
    for (const auto& c : cases) {
        AmplitudeWindowChannel(Symbol(1, 1, 1, 0.0L, c.F), ChannelContext{A, V, IX, S}, y);
        EXPECT_EQ(y.v, Store6(c.expected).v) << "F=" << c.F;
    }
}

TEST_F(WindowChannel, NoiseIsAddedBeforeTheGainStage) {
    A[171] = Store6(1.0L);
    A[172] = Store6(0.0L);
    A[173] = Store6(0.5L);
    A[174] = Store6(1.0L);
    A[151] = Store6(0.1L);
    // The expected draw is made from a copy of the seed, so the channel still starts from the same
    // state and must produce the same g.
    int32_t ix = IX;
    Real6 g;
    GaussRandom(GaussianForm::kSum12, ix, A[151], Store6(0.0L), g);
    AmplitudeWindowChannel(Symbol(1, 1, 1, 0.0L, 0.25L), ChannelContext{A, V, IX, S}, y);
    // The noise is scaled with the signal, but the gain itself follows the fading 0.25, held at
    // the floor 0.5, and not the noisy sum.
    EXPECT_EQ(y.v, Store6((0.25L + g) * 2.0L / 1.5L).v);
    EXPECT_EQ(IX, ix);

    ix = IX;
    GaussRandom(GaussianForm::kSum12, ix, A[151], Store6(0.0L), g);
    // A[173] and A[174] are still set, yet the coherent channel has no gain stage: the noise
    // arrives unscaled on the level -1.
    CoherentWindowChannel(Symbol(1, -1, 1, 0.0L), ChannelContext{A, V, IX, S}, y);
    EXPECT_EQ(y.v, Store6(-1.0L + g).v);
}

// Every level is formed, previous first, so a model that divides by zero
// stops on the previous symbol's level: 2 / 0 for a -1, 0 / 0 for a +1.
TEST_F(WindowChannel, FullModulationDepthOfMinusOneStops) {
    A[171] = Store6(1.0L);
    A[172] = Store6(-1.0L);
    // The third case has 1 / 0 for the previous symbol 0 and 0 / 0 for the current +1. Status 200
    // there shows that the previous level is formed first, although the window lies wholly in the
    // current symbol.
    const struct {
        int32_t prev, cur;
        int status;
        const char* text;
    } cases[] = {{-1, 1, 200, "status 200"}, {1, -1, 207, "status 207"}, {0, 1, 200, "status 200"}};
    for (const auto& c : cases) {
        EXPECT_EQ(stop_test::StopStatusOf([&] {
                AmplitudeWindowChannel(Symbol(c.prev, c.cur, 1, 0.0L), ChannelContext{A, V, IX, S}, y);
            }),
                      c.status);
    }
}

// At tau = 1.5 the window starts beyond the current symbol, so the late branch divides by w = 0.
// Equal symbols cancel to 0 / 0 and different ones leave -1 / 0, hence the two statuses.
TEST_F(WindowChannel, PointWindowLateDividesByZero) {
    A[171] = Store6(0.0L);
    EXPECT_EQ(stop_test::StopStatusOf([&] {
            CoherentWindowChannel(Symbol(1, 1, -1, 1.5L), ChannelContext{A, V, IX, S}, y);
        }),
                  200);
    EXPECT_EQ(stop_test::StopStatusOf([&] {
            CoherentWindowChannel(Symbol(1, 1, 1, 1.5L), ChannelContext{A, V, IX, S}, y);
        }),
                  207);
}

TEST_F(WindowChannel, PointWindowFaultComesBeforeThePulsesDivision) {
    // With random pulses the interference divides by the same zero width
    // after the window mean: the mean's fault is the stop, 0/0 included.
    A[171] = Store6(0.0L);
    A[155] = Store6(1.0L);
    A[156] = Store6(1.0L);
    A[157] = Store6(0.5L);
    // The coherent levels are the symbols: (1 - 1.5) + next * 0.5 is -1 or
    // 0. The amplitude-keying levels with depth 0 are all 1: 0 either way.
    const struct {
        bool amplitude;
        int32_t next;
        int status;
    } cases[] = {{false, -1, 200}, {false, 1, 207}, {true, -1, 207}, {true, 1, 207}};
    for (const auto& c : cases) {
        EXPECT_EQ(stop_test::StopStatusOf([&] {
                      const ChannelSymbol sym = Symbol(1, 1, c.next, 1.5L);
                      if (c.amplitude)
                          AmplitudeWindowChannel(sym, ChannelContext{A, V, IX, S}, y);
                      else
                          CoherentWindowChannel(sym, ChannelContext{A, V, IX, S}, y);
                  }),
                  c.status)
            << c.amplitude << " " << c.next;
    }
}

// A long run with every interference component on, the symbols, timing
// offsets and fading amplitudes following fixed patterns. The pinned
// outputs come from a separate exact model of the arithmetic.
TEST_F(WindowChannel, LongRunWithEveryInterferenceComponent) {
    const struct {
        int index;
        long double value;
    } entries[] = {{151, 0.3L}, {152, 0.2L}, {153, 0.7L}, {154, 0.1L}, {155, 0.2L}, {156, 0.6L},
                   {157, 1.0L}, {201, 0.5L}, {202, 3.0L}, {203, 1.0L}, {204, 4.0L}, {205, 9.0L},
                   {206, 0.2L}, {160, 0.3L}, {171, 1.0L}, {173, 0.5L}, {174, 1.5L}};
    const int32_t symbols[7] = {1, -1, -1, 1, 1, -1, 1};
    // The pins are hexadecimal floats, so they give the stored values exactly. They must stay in
    // rising order of n, because the loop below waits for one at a time.
    const struct {
        int32_t n;
        long double coherent, amplitude;
    } pinned[] = {
        {1, 0x1.3fe8770eecp-4L, 0x1.4bbd886f98p+0L},
        {2, -0x1.bec2a30ap-8L, 0x1.60fb302a1ap+0L},
        {3, -0x1.31d1ca2fecp-2L, -0x1.243a1fe04cp-1L},
        {100, -0x1.a1b3c7cc1ep-1L, 0x1.8e68ef3cf4p-3L},
        {1000, -0x1.62d4378454p-3L, -0x1.2c42bcddc8p-2L},
        {3000, 0x1.8b973e879ap-1L, 0x1.cb24c043ecp-1L},
    };
    for (int type = 1; type <= 2; ++type) {
        // The second type must start from the same blank parameters, model state and seed as the
        // first; anything carried over from 3000 symbols would change its pinned values.
        for (Real6& a : A.a) a = Store6(0.0L);
        for (Real6& s : S.slot) s = Store6(0.0L);
        S.correlated_noise = CorrelatedNoiseState{};
        S.pulse_train = PulseTrainState{};
        for (const auto& e : entries) A[e.index] = Store6(e.value);
        A[172] = Store6(type == 1 ? 0.3L : 0.6L);
        IX = 4242;
        size_t next_pin = 0;
        for (int32_t n = 1; n <= 3000; ++n) {
            // The amplitude run sweeps F from 0.25 to 1.05, so the gain stage works both below its
            // floor A[173] = 0.5 and above it.
            const long double F = type == 1 ? 0.9L : 0.25L + 0.1L * (n % 9);
            // Each call's next symbol is the following call's current one, as in a real stream.
            // The offsets run from -0.2 to 0.2, and since w is 1 the window reaches into the
            // previous symbol, the next one or neither.
            const ChannelSymbol sym{n,
                                    symbols[(n - 1) % 7],
                                    symbols[n % 7],
                                    symbols[(n + 1) % 7],
                                    Store6(0.1L * ((n % 5) - 2)),
                                    Store6(0.8L),
                                    Store6(0.6L),
                                    Store6(F)};
            if (type == 1)
                CoherentWindowChannel(sym, ChannelContext{A, V, IX, S}, y);
            else
                AmplitudeWindowChannel(sym, ChannelContext{A, V, IX, S}, y);
            if (next_pin < std::size(pinned) && pinned[next_pin].n == n) {
                const long double want =
                    type == 1 ? pinned[next_pin].coherent : pinned[next_pin].amplitude;
                EXPECT_EQ(y.v, want) << "type " << type << " n=" << n;
                ++next_pin;
            }
        }
        // One final state for both types means that the number of draws depends neither on the
        // modulation nor on the fading pattern.
        EXPECT_EQ(IX, 626288292) << "type " << type;
    }
}

}  // namespace
