#include "base/console_capture_test.h"
#include "modem/detector.h"

#include <gtest/gtest.h>

#include "base/stop_status_test.h"

#include <cmath>

#include "random/random.h"
#include "base/stops.h"
#include "modem/capture_test.h"

namespace {

using modem_test::Advance;

constexpr int32_t kSeed = 12345;

struct Models {
    Selectors V{};
    RealParams A = console_test::RecordedParams();
    ModelState S{};
    int32_t IX = kSeed;
};

struct Output {
    Real6 cos_phi;
    Real6 sin_phi;
};

Output Step(Models& p, int32_t n, long double fading = 1.0L) {
    Output o{Store6(0.3L), Store6(0.3L)};
    SyncDetector(n, ModelContext{p.A, p.V, p.IX, p.S}, Store6(fading), o.cos_phi, o.sin_phi);
    return o;
}

TEST(SyncDetector, IdealReferenceDrawsNothing) {
    for (int32_t type : {0, 1}) {
        Models p;
        p.V[4] = type;
        for (int32_t n = 1; n <= 3; ++n) {
            const Output o = Step(p, n);
            EXPECT_EQ(o.cos_phi.v, 1.0L);
            EXPECT_EQ(o.sin_phi.v, 0.0L);
        }
        EXPECT_EQ(p.IX, kSeed);
    }
}

TEST(SyncDetector, RandomInversionsWithoutNoiseStillDraw) {
    // The noise stays 0 and the sign +1, yet the jump test and both noise
    // components draw: 1 + 48 at the first symbol, 1 + 24 after it.
    Models p;
    p.V[4] = 2;
    Output o = Step(p, 1);
    EXPECT_EQ(o.cos_phi.v, 1.0L);
    EXPECT_EQ(o.sin_phi.v, 0.0L);
    EXPECT_EQ(p.IX, Advance(kSeed, 49));
    o = Step(p, 2);
    EXPECT_EQ(o.cos_phi.v, 1.0L);
    EXPECT_EQ(o.sin_phi.v, 0.0L);
    EXPECT_EQ(p.IX, Advance(kSeed, 74));
}

TEST(SyncDetector, CertainInversionAlternatesTheSign) {
    Models p;
    p.V[4] = 2;
    p.A[141] = Store6(1.0L);
    for (int32_t n = 1; n <= 5; ++n) {
        const Output o = Step(p, n);
        const long double sign = n % 2 == 1 ? -1.0L : 1.0L;
        EXPECT_EQ(o.cos_phi.v, sign) << n;
        EXPECT_EQ(p.S[10].v, sign) << n;
        EXPECT_EQ(o.sin_phi.v, 0.0L) << n;
    }
}

TEST(SyncDetector, InversionDrawComesBeforeTheNoise) {
    // A jump probability of one half: the sign follows the first uniform
    // number of the call, the noise the numbers after it.
    Models p;
    p.V[4] = 2;
    p.A[141] = Store6(0.5L);
    p.A[142] = Store6(0.8L);
    p.A[143] = Store6(0.2L);
    int32_t ix = kSeed;
    for (int32_t n = 1; n <= 6; ++n) {
        int32_t next;
        Real6 u;
        UniformRandom(ix, next, u);
        ix = next;
        const long double before = p.S[10].v == 0.0L ? 1.0L : p.S[10].v;
        const long double sign = 0.5L > u ? -before : before;
        Real6 x3 = p.S[3];
        Real6 x4 = p.S[4];
        GaussMarkov({GaussianForm::kSum12, Store6(0.2L), Store6(0.8L)}, ix, x3, n);
        GaussMarkov({GaussianForm::kSum12, Store6(0.2L), Store6(0.8L)}, ix, x4, n);
        const Output o = Step(p, n);
        EXPECT_EQ(p.S[10].v, sign) << n;
        EXPECT_EQ(p.S[3].v, x3.v) << n;
        EXPECT_EQ(p.S[4].v, x4.v) << n;
        EXPECT_EQ(p.IX, ix) << n;
        // A unit vector in the direction of (1 + noise, noise), signed.
        EXPECT_NEAR(o.cos_phi * o.cos_phi + o.sin_phi * o.sin_phi, 1.0L, 1e-11L);
        EXPECT_GT(o.cos_phi * sign * (1.0L + x3), 0.0L) << n;
        EXPECT_NEAR(o.sin_phi / o.cos_phi, x4 / (1.0L + x3), 1e-10L) << n;
    }
}

TEST(SyncDetector, StaticQuadratureComponentTurnsThePhase) {
    // b = 0.5 gives a = |1 - b| = 0.5: 45 degrees. b = 1.5 gives a = 0.5
    // and the quadrature three times the in-phase part.
    Models p;
    p.V[4] = 2;
    p.A[144] = Store6(0.5L);
    Output o = Step(p, 1);
    EXPECT_EQ(o.cos_phi.v, o.sin_phi.v);
    EXPECT_NEAR(o.cos_phi, 0.70710678118654752L, 1e-11L);
    p.A[144] = Store6(1.5L);
    o = Step(p, 2);
    EXPECT_NEAR(o.cos_phi, 1.0L / sqrtl(10.0L), 1e-11L);
    EXPECT_NEAR(o.sin_phi, 3.0L / sqrtl(10.0L), 1e-11L);
}

TEST(SyncDetector, LockDetectorCountsWeakAndStrongSymbols) {
    // Two weak symbols tolerated, lock returns at the second strong one.
    // A weak symbol out of lock restarts the count at -A[147] - 1.5.
    Models p;
    p.V[4] = 3;
    p.A[145] = Store6(0.5L);
    p.A[146] = Store6(2.0L);
    p.A[147] = Store6(1.0L);
    const struct {
        long double fading;
        long double counter;
        int draws;
    } steps[] = {
        {0.1L, 2.0L, 48},  {0.1L, 1.0L, 24},  {0.1L, -2.0L, 24}, {0.9L, -1.0L, 24},
        {0.1L, -2.5L, 24}, {0.9L, -1.5L, 24}, {0.5L, 3.0L, 25},  {0.9L, 3.0L, 24},
        {0.4L, 2.0L, 24},
    };
    int32_t ix = kSeed;
    int32_t n = 1;
    for (const auto& s : steps) {
        Step(p, n, s.fading);
        ix = Advance(ix, s.draws);
        EXPECT_EQ(p.S[16].v, s.counter) << n;
        EXPECT_EQ(p.IX, ix) << n;
        ++n;
    }
}

TEST(SyncDetector, LockDetectorOutputInAndOutOfLock) {
    // Without reference noise the locked output is the sign alone; out of
    // lock it is the unit vector of the noise (spread 1).
    Models p;
    p.V[4] = 3;
    p.A[145] = Store6(0.5L);
    p.A[148] = Store6(1.0L);  // a regained lock always comes back inverted
    Output o = Step(p, 1, 0.9L);
    EXPECT_EQ(o.cos_phi.v, 1.0L);
    EXPECT_EQ(o.sin_phi.v, 0.0L);
    o = Step(p, 2, 0.1L);  // A[146] = 0: the first weak symbol loses lock
    EXPECT_LT(p.S[16].v, 0.0L);
    EXPECT_NEAR(o.cos_phi * o.cos_phi + o.sin_phi * o.sin_phi, 1.0L, 1e-11L);
    EXPECT_NEAR(o.sin_phi / o.cos_phi, p.S[4] / p.S[3], 1e-10L);
    EXPECT_GT(o.cos_phi * p.S[3], 0.0L);
    o = Step(p, 3, 0.9L);  // A[147] = 0: the first strong symbol regains it
    EXPECT_EQ(p.S[16].v, 1.0L);
    EXPECT_EQ(p.S[10].v, -1.0L);
    // With A[142] = 0 the noise of the unlocked symbol is forgotten at once.
    EXPECT_EQ(o.cos_phi.v, -1.0L);
    EXPECT_EQ(o.sin_phi.v, 0.0L);
}

TEST(SyncDetector, RegainedLockDrawsTheSignBeforeTheNoise) {
    Models p;
    p.V[4] = 3;
    p.A[145] = Store6(0.5L);
    p.A[148] = Store6(0.5L);
    p.A[142] = Store6(0.3L);
    Step(p, 1, 0.1L);  // lock lost at once (A[146] = 0)
    ASSERT_LT(p.S[16].v, 0.0L);
    for (int32_t n = 2; n <= 9; n += 2) {
        int32_t ix = p.IX;
        int32_t next;
        Real6 u;
        UniformRandom(ix, next, u);
        ix = next;
        Real6 x3 = p.S[3];
        Real6 x4 = p.S[4];
        GaussMarkov({GaussianForm::kSum12, Store6(0.0L), Store6(0.3L)}, ix, x3, n);
        GaussMarkov({GaussianForm::kSum12, Store6(0.0L), Store6(0.3L)}, ix, x4, n);
        Step(p, n, 0.9L);  // regained
        EXPECT_EQ(p.S[10].v, 0.5L >= u ? -1.0L : 1.0L) << n;
        EXPECT_EQ(p.S[3].v, x3.v) << n;
        EXPECT_EQ(p.S[4].v, x4.v) << n;
        EXPECT_EQ(p.IX, ix) << n;
        Step(p, n + 1, 0.1L);  // lost again
    }
}

TEST(SyncDetector, LockedReferenceNoiseScalesWithTheFading) {
    // Always strong (A[145] = 0), so always in lock: the noise spread is
    // A[143] / amplitude, stored, and the static part is a = 1, b = 0.
    Models p;
    p.V[4] = 3;
    p.A[142] = Store6(0.6L);
    p.A[143] = Store6(0.1L);
    const Real6 sigma = Store6(Store6(0.1L) / Store6(0.4L));
    int32_t ix = kSeed;
    Real6 x3{}, x4{};
    for (int32_t n = 1; n <= 4; ++n) {
        const Output o = Step(p, n, 0.4L);
        GaussMarkov({GaussianForm::kSum12, sigma, Store6(0.6L)}, ix, x3, n);
        GaussMarkov({GaussianForm::kSum12, sigma, Store6(0.6L)}, ix, x4, n);
        EXPECT_EQ(p.S[3].v, x3.v) << n;
        EXPECT_EQ(p.S[4].v, x4.v) << n;
        EXPECT_EQ(p.IX, ix) << n;
        const long double i = 1.0L + x3;
        const long double g = Store6(sqrtl(i * i + x4 * x4));
        EXPECT_EQ(o.cos_phi.v, Store6(i / g).v) << n;
        EXPECT_EQ(o.sin_phi.v, Store6(x4 / g).v) << n;
    }
}

TEST(SyncDetector, LockedWithZeroAmplitudeStopsTheRun) {
    Models p;
    p.V[4] = 3;
    p.A[143] = Store6(0.1L);
    EXPECT_EQ(stop_test::StopStatusOf([&] { Step(p, 1, 0.0L); }), 200);
}

TEST(SyncDetector, ReservedTypesAnnounceThemselvesAndGiveTheIdealReference) {
    const struct {
        int32_t type;
        const char* name;
    } cases[] = {{4, "R08DC"}, {5, "R08DD"}, {6, "R08DE"}, {7, "R08DF"}};
    for (const auto& c : cases) {
        Models p;
        p.V[4] = c.type;
        const std::string path = modem_test::CapturePath("detector");
        const int saved = modem_test::BeginCapture(path);
        const Output o = Step(p, 1);
        const std::string out = modem_test::EndCapture(saved, path);
        EXPECT_EQ(out, modem_test::PlaceholderLine(c.name)) << c.type;
        EXPECT_EQ(o.cos_phi.v, 1.0L);
        EXPECT_EQ(o.sin_phi.v, 0.0L);
        EXPECT_EQ(p.IX, kSeed);
    }
}

TEST(SyncDetector, UnknownTypeStopsWithItsMessage) {
    for (int32_t type : {8, -1, 100}) {
        Models p;
        p.V[4] = type;
        const std::string path = modem_test::CapturePath("detector_error");
        EXPECT_EXIT((modem_test::BeginCapture(path), stop_test::EndAsTheProgram([&] { Step(p, 1); })),
                    testing::ExitedWithCode(1), "");
        EXPECT_EQ(modem_test::ReadFile(path),
                  modem_test::Cp866(" Неверно задана модель синхронного детектора V[4]= " + std::to_string(type) + "\n"));
    }
}

}  // namespace
