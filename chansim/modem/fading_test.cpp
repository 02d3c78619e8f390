/*
 * Calls Fading() symbol by symbol and checks the amplitude, the position of the random sequence
 * and, where it matters, the carried state. Every test builds its own parameters, state and seed,
 * so none depends on another. Draws are checked by advancing the starting seed by the expected
 * count of uniform numbers and comparing it with IX, which catches a draw too many or too few even
 * when the amplitude is right. Stops and selector errors are checked by their exit status, and
 * written text through a capture file.
 */
#include "base/console_capture_test.h"
#include "modem/fading.h"

#include <gtest/gtest.h>

#include "base/stop_status_test.h"

#include <cmath>

#include "base/stops.h"
#include "modem/capture_test.h"

namespace {

using modem_test::Advance;

// The context refers to these members, so IX and S carry over from one call to the next within a
// test. Several tests rely on entries they do not set being 0 in the recorded parameters.
struct Models {
    Selectors V{};
    RealParams A = console_test::RecordedParams();
    ModelState S{};
    int32_t IX = 12345;
};

TEST(Fading, NoFadingIsExactlyOneAndDrawsNothing) {
    Models p;
    p.V[6] = 1;
    for (int32_t n = 1; n <= 3; ++n) {
        // Starts away from 1 so that the check fails if the amplitude is not written.
        Real6 amplitude = Store6(0.3L);
        Fading(n, ModelContext{p.A, p.V, p.IX, p.S}, amplitude);
        EXPECT_EQ(amplitude.v, 1.0L);
        EXPECT_EQ(p.IX, 12345);
    }
}

TEST(Fading, PeriodicFadeBellAroundEveryPeriod) {
    // Period 10, width 1/0.5, no ripple: the bell is centred on the
    // multiples of 10; halfway between them the offset is -5.
    Models p;
    p.V[6] = 3;
    p.A[161] = Store6(10.0L);
    p.A[162] = Store6(0.5L);
    struct Case {
        int32_t n;
        long double amplitude;
    };
    // For n = 5 the shifted position is 10, which wraps to 0, so the offset is -5 and the exponent
    // -(0.5 * 5)^2 = -6.25. For n = 12 it is 17, wrapped to 7: offset 2, exponent -1.
    const Case cases[] = {
        {10, 1.0L}, {20, 1.0L}, {5, expl(-6.25L)}, {15, expl(-6.25L)},
        {1, expl(-0.25L)}, {9, expl(-0.25L)}, {11, expl(-0.25L)}, {12, expl(-1.0L)},
    };
    for (const Case& c : cases) {
        Real6 amplitude;
        Fading(c.n, ModelContext{p.A, p.V, p.IX, p.S}, amplitude);
        // The expected value goes through Store6 too, since the model stores its result that way
        // and the comparison is exact.
        EXPECT_EQ(amplitude.v, Store6(c.amplitude).v) << c.n;
    }
    EXPECT_EQ(p.IX, 12345);
}

TEST(Fading, PeriodicFadeWithFractionalPeriod) {
    // Period 2.5: n = 1 lies at 2.25 in the shifted pattern, offset +1;
    // n = 3 at 4.25 - 2.5 = 1.75, offset 0.5; n = 5 on the centre.
    Models p;
    p.V[6] = 3;
    p.A[161] = Store6(2.5L);
    p.A[162] = Store6(1.0L);
    // Indexed by the symbol number; the zeros only fill the places of symbols that are not tested.
    const long double expected[] = {0, expl(-1.0L), 0, expl(-0.25L), 0, 1.0L};
    for (int32_t n : {1, 3, 5}) {
        Real6 amplitude;
        Fading(n, ModelContext{p.A, p.V, p.IX, p.S}, amplitude);
        EXPECT_EQ(amplitude.v, Store6(expected[n]).v) << n;
    }
}

TEST(Fading, PeriodicFadeWithoutBellIsPureRipple) {
    Models p;
    p.V[6] = 3;
    p.A[161] = Store6(7.0L);
    // The cosine takes n itself, not the offset within the period, so the period of 7 does not
    // affect the expected values. The unset sharpness of 0 makes the bell 1.
    p.A[163] = Store6(0.75L);   // radians per symbol
    p.A[164] = Store6(0.25L);
    for (int32_t n = 1; n <= 6; ++n) {
        Real6 amplitude;
        Fading(n, ModelContext{p.A, p.V, p.IX, p.S}, amplitude);
        EXPECT_EQ(amplitude.v, Store6(1.0L + 0.25L * cosl(0.75L * n)).v) << n;
    }
}

TEST(Fading, PeriodicFadeWithZeroPeriodStopsTheRun) {
    Models p;
    p.V[6] = 3;
    // The period is left at its recorded value, which must be 0 for this stop to occur.
    EXPECT_EQ(stop_test::StopStatusOf([&] {
            Real6 amplitude;
            Fading(1, ModelContext{p.A, p.V, p.IX, p.S}, amplitude);
        }),
                  200);
}

TEST(Fading, RicianWithoutSpreadKeepsTheDirectComponentButStillDraws) {
    Models p;
    p.V[6] = 2;
    p.A[162] = Store6(0.9L);
    p.A[163] = Store6(-0.7L);
    Real6 amplitude;
    Fading(1, ModelContext{p.A, p.V, p.IX, p.S}, amplitude);
    // The amplitude is the length of the vector (-0.7, 0), so the sign of the constant is lost.
    EXPECT_EQ(amplitude.v, Store6(0.7L).v);
    // The first symbol takes 24 uniform numbers for each of the two components, a later one 12
    // each: 48, then 72 in total.
    EXPECT_EQ(p.IX, Advance(12345, 48));
    Fading(2, ModelContext{p.A, p.V, p.IX, p.S}, amplitude);
    EXPECT_EQ(amplitude.v, Store6(0.7L).v);
    EXPECT_EQ(p.IX, Advance(12345, 72));
}

TEST(Fading, RicianFollowsItsTwoComponents) {
    Models p;
    p.V[6] = 2;
    p.A[161] = Store6(0.3L);
    p.A[162] = Store6(0.5L);
    p.A[163] = Store6(1.0L);
    for (int32_t n = 1; n <= 4; ++n) {
        Real6 amplitude;
        Fading(n, ModelContext{p.A, p.V, p.IX, p.S}, amplitude);
        const long double i = 1.0L + p.S[5];
        const long double q = p.S[6];
        EXPECT_EQ(amplitude.v, Store6(sqrtl(i * i + q * q)).v) << n;
        // A component stuck at 0 would still satisfy the envelope check above, so both must be
        // seen to move.
        EXPECT_NE(p.S[5].v, 0.0L);
        EXPECT_NE(p.S[6].v, 0.0L);
    }
    EXPECT_EQ(p.IX, Advance(12345, 48 + 3 * 24));
}

TEST(Fading, ReservedTypesAnnounceThemselvesAndLeaveThePathUnfaded) {
    const struct {
        int32_t type;
        const char* name;
    } cases[] = {{4, "R08B6"}, {5, "R08B7"}, {6, "R08B8"}, {7, "R08B9"}, {8, "R08CA"}};
    for (const auto& c : cases) {
        Models p;
        p.V[6] = c.type;
        // A preset state and an amplitude other than 1 show that a reserved type leaves the first
        // alone and overwrites the second.
        p.S[5] = Store6(0.25L);
        Real6 amplitude = Store6(0.5L);
        const std::string path = modem_test::CapturePath("fading");
        const int saved = modem_test::BeginCapture(path);
        Fading(1, ModelContext{p.A, p.V, p.IX, p.S}, amplitude);
        const std::string out = modem_test::EndCapture(saved, path);
        EXPECT_EQ(out, modem_test::PlaceholderLine(c.name)) << c.type;
        EXPECT_EQ(amplitude.v, 1.0L);
        EXPECT_EQ(p.IX, 12345);
        EXPECT_EQ(p.S[5].v, 0.25L);
    }
}

TEST(Fading, UnknownTypeStopsWithItsMessage) {
    // The values just outside the table's 1 to 8, and a negative one.
    for (int32_t type : {0, 9, -1}) {
        Models p;
        p.V[6] = type;
        const std::string path = modem_test::CapturePath("fading_error");
        EXPECT_EXIT(
            {
                stop_test::EndAsTheProgram([&] {
                    // The capture begins inside the death test's child process, which exits before
                    // it could end it; the parent then reads the file by the path chosen
                    // beforehand.
                    modem_test::BeginCapture(path);
                    Real6 amplitude;
                    Fading(1, ModelContext{p.A, p.V, p.IX, p.S}, amplitude);
                });
            },
            testing::ExitedWithCode(1), "");
        EXPECT_EQ(modem_test::ReadFile(path),
                  modem_test::Cp866(" Неверно задан тип Фединг V[6]= " + std::to_string(type) + "\n"));
    }
}

}  // namespace
