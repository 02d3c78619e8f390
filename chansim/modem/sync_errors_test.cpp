#include "base/console_capture_test.h"
#include "modem/sync_errors.h"

#include <gtest/gtest.h>

#include "base/stop_status_test.h"

#include <cmath>

#include "random/random.h"
#include "base/stops.h"
#include "modem/capture_test.h"

namespace {

using modem_test::Advance;

constexpr int32_t kSeed = 777;

struct Models {
    Selectors V{};
    RealParams A = console_test::RecordedParams();
    ModelState S{};
    int32_t IX = kSeed;
};

Real6 Step(Models& p, int32_t n, long double fading = 1.0L) {
    Real6 tau = Store6(0.3L);
    SyncErrors(n, ModelContext{p.A, p.V, p.IX, p.S}, Store6(fading), tau);
    return tau;
}

TEST(SyncErrors, ConstantOffsetDrawsNothing) {
    Models p;
    p.V[3] = 1;
    p.A[131] = Store6(0.1L);
    for (int32_t n = 1; n <= 3; ++n) EXPECT_EQ(Step(p, n).v, Store6(0.1L).v);
    EXPECT_EQ(p.IX, kSeed);
}

TEST(SyncErrors, CorrelatedGaussianOffsetIsTheSequenceItself) {
    Models p;
    p.V[3] = 2;
    p.A[132] = Store6(0.05L);
    p.A[133] = Store6(0.9L);
    int32_t ix = kSeed;
    Real6 x{};
    for (int32_t n = 1; n <= 4; ++n) {
        const Real6 tau = Step(p, n);
        GaussMarkov({GaussianForm::kSum12, Store6(0.05L), Store6(0.9L)}, ix, x, n);
        EXPECT_EQ(tau.v, x.v) << n;
        EXPECT_EQ(p.S[1].v, x.v) << n;
        EXPECT_EQ(p.IX, ix) << n;
    }
    EXPECT_EQ(ix, Advance(kSeed, 24 + 3 * 12));
}

TEST(SyncErrors, NoiselessReferenceGivesTheConstantOffsetExactly) {
    Models p;
    p.V[3] = 3;
    p.A[131] = Store6(-0.125L);
    for (int32_t n = 1; n <= 3; ++n) EXPECT_EQ(Step(p, n).v, -0.125L);
    EXPECT_EQ(p.IX, Advance(kSeed, 48 + 2 * 24));
}

TEST(SyncErrors, ReferencePhaseInEveryQuadrant) {
    // With a correlation of 1 the reference components keep the values
    // set here; the phase in periods is then fixed. The half turn is the
    // stored 3.1415926, one period the decimal 6.283186.
    const long double half = Store6(3.1415926L);
    const struct {
        long double s1, s2;  // reference: in phase 1 + s1, quadrature s2
        long double expected;
    } cases[] = {
        {0.0L, 1.0L, atanl(1.0L) / 6.283186L},
        {0.0L, -1.0L, -atanl(1.0L) / 6.283186L},
        {-3.0L, 0.0L, half / 6.283186L},                       // I < 0, Q = 0: +half turn
        {-3.0L, 1.0L, (atanl(-0.5L) + half) / 6.283186L},      // second quadrant
        {-3.0L, -1.0L, (atanl(0.5L) - half) / 6.283186L},      // third quadrant
    };
    for (const auto& c : cases) {
        Models p;
        p.V[3] = 3;
        p.A[133] = Store6(1.0L);
        p.A[132] = Store6(0.5L);
        p.S[1] = Store6(c.s1);
        p.S[2] = Store6(c.s2);
        const Real6 tau = Step(p, 2);
        EXPECT_EQ(tau.v, Store6(c.expected).v) << c.s1 << " " << c.s2;
        EXPECT_EQ(p.IX, Advance(kSeed, 24));
    }
    // The rough values: an eighth of a period, half a period, and the
    // third quadrant just short of minus half a period.
    Models p;
    p.V[3] = 3;
    p.A[133] = Store6(1.0L);
    p.S[1] = Store6(-3.0L);
    p.S[2] = Store6(-1.0L);
    EXPECT_NEAR(Step(p, 2), -0.4262081356L, 1e-7L);
}

TEST(SyncErrors, ReferenceNoiseIsScaledToRadians) {
    // A[132] is a spread in periods: the reference noise has the spread
    // A[132] * 6.283186, stored.
    Models p;
    p.V[3] = 3;
    p.A[131] = Store6(0.01L);
    p.A[132] = Store6(0.02L);
    p.A[133] = Store6(0.5L);
    const Real6 sigma = Store6(Store6(0.02L) * 6.283186L);
    int32_t ix = kSeed;
    Real6 x1{}, x2{};
    for (int32_t n = 1; n <= 3; ++n) {
        const Real6 tau = Step(p, n);
        GaussMarkov({GaussianForm::kSum12, sigma, Store6(0.5L)}, ix, x1, n);
        GaussMarkov({GaussianForm::kSum12, sigma, Store6(0.5L)}, ix, x2, n);
        EXPECT_EQ(p.S[1].v, x1.v) << n;
        EXPECT_EQ(p.S[2].v, x2.v) << n;
        const Real6 i = Store6(1.0L + x1);
        ASSERT_GT(i, 0.0L);
        EXPECT_EQ(tau.v, Store6(Store6(0.01L) + atanl(x2 / i) / 6.283186L).v) << n;
    }
}

TEST(SyncErrors, LockCounterLosesAndRegainsLock) {
    // Two weak symbols tolerated, lock regained at the second strong one.
    Models p;
    p.V[3] = 4;
    p.A[131] = Store6(0.25L);
    p.A[134] = Store6(0.5L);
    p.A[135] = Store6(2.0L);
    p.A[136] = Store6(1.0L);
    const struct {
        long double fading;
        long double counter;
    } steps[] = {
        {0.1L, 2.0L},  {0.1L, 1.0L}, {0.1L, -2.0L}, {0.9L, -1.0L}, {0.9L, 3.0L},
        {0.1L, 2.0L},  {0.5L, 3.0L}, {0.1L, 2.0L},  {0.1L, 1.0L},  {0.1L, -2.0L},
        {0.9L, -1.0L}, {0.1L, -2.0L}, {0.9L, -1.0L}, {0.9L, 3.0L},
    };
    int32_t n = 1;
    for (const auto& s : steps) {
        const Real6 tau = Step(p, n, s.fading);
        EXPECT_EQ(p.S[15].v, s.counter) << n;
        // In lock without reference noise the offset is the constant one.
        if (s.counter >= 0.0L) {
            EXPECT_EQ(tau.v, 0.25L) << n;
        }
        ++n;
    }
    EXPECT_EQ(p.IX, Advance(kSeed, 48 + 13 * 24));
}

TEST(SyncErrors, LockCounterStartsAtTheFirstSymbol) {
    // At n = 1 the counter is set and then updated in the same call; a
    // counter left over from elsewhere does not matter.
    Models p;
    p.V[3] = 4;
    p.A[134] = Store6(0.5L);
    p.A[135] = Store6(0.0L);
    p.A[136] = Store6(3.0L);
    p.S[15] = Store6(-7.0L);
    Step(p, 1, 0.1L);
    EXPECT_EQ(p.S[15].v, -4.0L);  // set to 1, the weak symbol loses lock at once
    p.S[15] = Store6(-7.0L);
    Step(p, 1, 0.9L);
    EXPECT_EQ(p.S[15].v, 1.0L);
}

TEST(SyncErrors, OutOfLockThePhaseIsThatOfPureNoise) {
    Models p;
    p.V[3] = 4;
    p.A[134] = Store6(2.0L);  // every symbol weak
    p.A[133] = Store6(0.3L);
    Step(p, 1);  // A[135] = 0: lock lost at the first weak symbol
    ASSERT_LT(p.S[15].v, 0.0L);
    int32_t ix = p.IX;
    Real6 x1 = p.S[1];
    Real6 x2 = p.S[2];
    const Real6 tau = Step(p, 2);
    GaussMarkov({GaussianForm::kSum12, Store6(1.0L), Store6(0.3L)}, ix, x1, 2);
    GaussMarkov({GaussianForm::kSum12, Store6(1.0L), Store6(0.3L)}, ix, x2, 2);
    long double c = 0.0L;
    if (x1 < 0.0L) c = x2 < 0.0L ? -Store6(3.1415926L) : Store6(3.1415926L);
    EXPECT_EQ(tau.v, Store6((atanl(x2 / x1) + c) / 6.283186L).v);
}

TEST(SyncErrors, LockedReferenceNoiseScalesWithTheFading) {
    Models p;
    p.V[3] = 4;
    p.A[132] = Store6(0.01L);
    p.A[133] = Store6(0.7L);
    const Real6 sigma = Store6(Store6(0.01L) * 6.283186L / Store6(0.25L));
    int32_t ix = kSeed;
    Real6 x1{}, x2{};
    for (int32_t n = 1; n <= 3; ++n) {
        Step(p, n, 0.25L);  // A[134] = 0: always strong
        GaussMarkov({GaussianForm::kSum12, sigma, Store6(0.7L)}, ix, x1, n);
        GaussMarkov({GaussianForm::kSum12, sigma, Store6(0.7L)}, ix, x2, n);
        EXPECT_EQ(p.S[1].v, x1.v) << n;
        EXPECT_EQ(p.S[2].v, x2.v) << n;
    }
}

TEST(SyncErrors, RunTimeStops) {
    // A locked reference with an amplitude of 0, and an in-phase
    // component of exactly 0.
    Models p;
    p.V[3] = 4;
    p.A[132] = Store6(0.1L);
    EXPECT_EQ(stop_test::StopStatusOf([&] { Step(p, 1, 0.0L); }), 200);
    Models q;
    q.V[3] = 3;
    q.A[133] = Store6(1.0L);
    q.S[1] = Store6(-1.0L);
    q.S[2] = Store6(0.5L);
    EXPECT_EQ(stop_test::StopStatusOf([&] { Step(q, 2); }), 200);
}

TEST(SyncErrors, ReservedTypesAnnounceThemselvesAndSampleOnTime) {
    const struct {
        int32_t type;
        const char* name;
    } cases[] = {{5, "R08C4"}, {6, "R08C5"}, {7, "R08C6"},
                 {8, "R08C7"}, {9, "R08C8"}, {10, "R08C9"}};
    for (const auto& c : cases) {
        Models p;
        p.V[3] = c.type;
        p.A[131] = Store6(0.2L);
        const std::string path = modem_test::CapturePath("sync");
        const int saved = modem_test::BeginCapture(path);
        const Real6 tau = Step(p, 1);
        const std::string out = modem_test::EndCapture(saved, path);
        EXPECT_EQ(out, modem_test::PlaceholderLine(c.name)) << c.type;
        EXPECT_EQ(tau.v, 0.0L);
        EXPECT_EQ(p.IX, kSeed);
    }
}

TEST(SyncErrors, UnknownTypeStopsWithItsMessage) {
    for (int32_t type : {0, 11, -4}) {
        Models p;
        p.V[3] = type;
        const std::string path = modem_test::CapturePath("sync_error");
        EXPECT_EXIT((modem_test::BeginCapture(path), stop_test::EndAsTheProgram([&] { Step(p, 1); })),
                    testing::ExitedWithCode(1), "");
        EXPECT_EQ(modem_test::ReadFile(path),
                  modem_test::Cp866(" Неверно заданы ошибки синхронизации V[3]= " + std::to_string(type) + "\n"));
    }
}

}  // namespace
