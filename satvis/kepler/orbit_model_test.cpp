// Kepler's equation and the orbit-elements check.
#include <gtest/gtest.h>

#include <cmath>

#include "kepler/geometry.h"
#include "kepler/reference_orbit_test.h"

namespace {

using fixtures::EllipticOrbit;
using fixtures::LowOrbit;

// Worked out in double from the reference mean motion, so sample times built on it do not inherit
// the float rounding of the routine under test.
double Period(const OrbitElements& o) { return 2 * reference::PI / reference::MeanMotion(o); }

// Exact equality is justified here: the time difference cancels to zero, which makes the mean
// anomaly, the starting value and the first Newton step zero as well.
TEST(EccentricAnomaly, PerigeeTimeGivesExactlyZero) {
    for (const OrbitElements& o : {LowOrbit(), EllipticOrbit()}) {
        const float t = o.perigee_time;
        EXPECT_EQ(EccentricAnomaly(t, o), 0.0f);
    }
}

TEST(EccentricAnomaly, SolvesKeplersEquationAroundTheOrbit) {
    // E - e sin E equals the mean anomaly reduced to one turn.
    for (const OrbitElements& o : {LowOrbit(), EllipticOrbit()}) {
        const double P = Period(o);
        // Steps of P / 13.7 reach about 2.9 periods to either side of perigee (40 / 13.7). As the
        // divisor is not whole, later turns are sampled at other phases than the first.
        for (int k = -40; k <= 40; ++k) {
            const float t = static_cast<float>(o.perigee_time + k * P / 13.7);
            const double E = EccentricAnomaly(t, o);
            // Taken from the rounded float t rather than from k, so the rounding of the sample
            // time does not count as an error of the solver.
            double M = reference::MeanMotion(o) * (static_cast<double>(t) - o.perigee_time);
            // floor, unlike truncation, also brings negative anomalies into one turn: M = -1 gives
            // floor(-0.159) = -1 and so 5.283.
            M -= 2 * reference::PI * std::floor(M / (2 * reference::PI));
            const double lhs = E - o.eccentricity * std::sin(E);
            // Folding the difference into [-pi, pi] keeps an E just below 2pi and an M just above
            // 0 close together instead of a full turn apart.
            double diff = std::remainder(lhs - M, 2 * reference::PI);
            EXPECT_NEAR(diff, 0.0, 3e-6) << "k=" << k;
            EXPECT_GE(E, -1e-6);
            EXPECT_LE(E, 2 * reference::PI + 1e-5);
        }
    }
}

// With e = 0 Kepler's equation collapses to E = M. The expected n * t leaves out perigee_time, so
// the fixture's perigee must lie at time zero or whole periods from it.
TEST(EccentricAnomaly, CircularOrbitGivesTheMeanAnomaly) {
    OrbitElements o = LowOrbit();
    o.eccentricity = 0.0f;
    const double n = reference::MeanMotion(o);
    for (float t : {10.0f, 1234.5f, 5000.0f}) {
        const double M = std::fmod(n * t, 2 * reference::PI);
        EXPECT_NEAR(EccentricAnomaly(t, o), M, 2e-6);
    }
}

TEST(EccentricAnomaly, WholeTurnsBeforePerigeeGiveTwoPi) {
    // A time exactly N periods before perigee reduces to 2pi, not 0.
    OrbitElements o = EllipticOrbit();
    o.perigee_time = 0.0f;
    // Rounded to float like the routine's own mean motion, because the case depends on the product
    // t * n landing on a whole turn.
    const float n = static_cast<float>(std::sqrt(static_cast<long double>(EARTH_MU) /
                                                 std::pow(static_cast<long double>(o.semi_major_axis), 3.0L)));
    // one period before perigee: t * n is -2pi to float resolution
    const float t = static_cast<float>(-6.2831855L / n);
    // The turn count is truncated towards zero and lowered by one for a negative mean anomaly:
    // -2pi gives -1, then -2, and -2pi + 4pi = 2pi. A product just short of a full turn would
    // truncate to 0 and end near 0 instead.
    const float E = EccentricAnomaly(t, o);
    EXPECT_GT(E, 6.0f);
    EXPECT_NEAR(E, 2 * reference::PI, 1e-5);
}

TEST(EccentricAnomaly, LaterTurnsRepeatTheFirst) {
    for (const OrbitElements& o : {LowOrbit(), EllipticOrbit()}) {
        const double P = Period(o);
        const float t1 = static_cast<float>(o.perigee_time + 0.3 * P);
        const float t5 = static_cast<float>(o.perigee_time + 5.3 * P);
        // the float times differ by the float resolution of t5 at most
        const double slack = reference::MeanMotion(o) * (std::fabs((t5 - t1) - 5 * P)) * 4;
        // The slack turns the time mismatch into an angle. Its factor 4 leaves room for E running
        // faster than the mean anomaly, by 1 / (1 - e cos E), near perigee.
        EXPECT_NEAR(EccentricAnomaly(t1, o), EccentricAnomaly(t5, o), 1e-5 + slack);
    }
}

TEST(EccentricAnomaly, FarTimesAndBadElementsEndWithoutSpinning) {
    // The turn count of a far time does not fit 32 bits; the result is still
    // a number, and nonsense elements end the iteration too.
    const OrbitElements o = LowOrbit();
    for (float t : {1e15f, -1e15f, 3e38f, -3e38f}) {
        const float E = EccentricAnomaly(t, o);
        EXPECT_FALSE(std::isinf(E)) << t;
    }
    OrbitElements bad = LowOrbit();
    // A NaN step fails the "still at or above tolerance" comparison, so the loop stops and the NaN
    // reaches the caller.
    bad.eccentricity = NAN;
    EXPECT_TRUE(std::isnan(EccentricAnomaly(100.0f, bad)));
    bad = LowOrbit();
    // So close to 1, the Newton divisor 1 - e cos E can nearly vanish and steps can be huge. The
    // pass limit bounds the loop, and only a finite result is asked for, not an accurate one.
    bad.eccentricity = 0.9999999f;
    const float E = EccentricAnomaly(37.0f, bad);
    EXPECT_TRUE(std::isfinite(E));
}

TEST(CheckOrbitElements, NamesTheValueThatNoEllipseHas) {
    struct Case {
        // A pointer to member lets one table spoil any element of the record.
        float OrbitElements::*field;
        float value;
        OrbitFault fault;
        const char* name;
        int line;
    };
    // Infinity must be reported as NotFinite, not as too large, which fixes the precedence of the
    // two checks. 1.0000001e7f is 10000001, the next float above 1e7.
    const Case cases[] = {
        {&OrbitElements::eccentricity, 1.0f, OrbitFault::EccentricityOutOfRange, "eccentricity", 10},
        {&OrbitElements::eccentricity, 1.5f, OrbitFault::EccentricityOutOfRange, "eccentricity", 10},
        {&OrbitElements::eccentricity, -1.0f, OrbitFault::EccentricityOutOfRange, "eccentricity", 10},
        {&OrbitElements::semi_major_axis, 0.0f, OrbitFault::SemiMajorAxisNotPositive, "semi_major_axis", 14},
        {&OrbitElements::semi_major_axis, -7000.0f, OrbitFault::SemiMajorAxisNotPositive, "semi_major_axis", 14},
        {&OrbitElements::semi_major_axis, INFINITY, OrbitFault::NotFinite, "semi_major_axis", 14},
        {&OrbitElements::semi_major_axis, 1.0000001e7f, OrbitFault::SemiMajorAxisTooLarge, "semi_major_axis", 14},
        {&OrbitElements::semi_major_axis, 3e19f, OrbitFault::SemiMajorAxisTooLarge, "semi_major_axis", 14},
        {&OrbitElements::semi_major_axis, 1e30f, OrbitFault::SemiMajorAxisTooLarge, "semi_major_axis", 14},
        {&OrbitElements::node_longitude, NAN, OrbitFault::NotFinite, "node_longitude", 4},
        {&OrbitElements::perigee_time, -INFINITY, OrbitFault::NotFinite, "perigee_time", 12},
        {&OrbitElements::inclination, NAN, OrbitFault::NotFinite, "inclination", 8},
    };
    for (const Case& c : cases) {
        // Starts from a valid orbit each time, so the spoiled element is the only possible cause
        // of the fault.
        OrbitElements o = LowOrbit();
        o.*c.field = c.value;
        const OrbitCheck check = CheckOrbitElements(o);
        EXPECT_EQ(check.fault, c.fault) << c.name << " " << c.value;
        EXPECT_STREQ(check.field, c.name);
        EXPECT_EQ(check.file_line, c.line);
        EXPECT_TRUE(check.reason != nullptr);
    }
    OrbitElements ok = EllipticOrbit();
    EXPECT_EQ(CheckOrbitElements(ok).fault, OrbitFault::None);
    ok.eccentricity = -0.3f;  // a negative eccentricity is accepted
    EXPECT_EQ(CheckOrbitElements(ok).fault, OrbitFault::None);
    ok.semi_major_axis = SEMI_MAJOR_AXIS_LIMIT;  // the limit itself is accepted
    EXPECT_EQ(CheckOrbitElements(ok).fault, OrbitFault::None);
}

TEST(CheckAntennaPair, RefusesABaselineBeyondTheEarth) {
    struct Case {
        float length;   // km
        float azimuth;  // rad
        OrbitFault fault;
        const char* name;
        int line;
        float named;  // the value named: km, or degrees for the azimuth
    };
    const float degree = 3.14159274f / 180.0f;
    // Both signs are covered because length and azimuth are limited by magnitude. Floats near
    // 12742 lie about 0.001 apart, so 12742.001f is the first value past the accepted 12742. The
    // azimuth 5.9341194e36 rad is 3.4e38 degrees, still just within float range.
    const Case cases[] = {
        {0.5f, 90.0f * degree, OrbitFault::None, nullptr, 0, 0.0f},
        {-0.5f, -90.0f * degree, OrbitFault::None, nullptr, 0, 0.0f},
        {12742.0f, BASELINE_AZIMUTH_LIMIT, OrbitFault::None, nullptr, 0, 0.0f},
        {-12742.0f, -BASELINE_AZIMUTH_LIMIT, OrbitFault::None, nullptr, 0, 0.0f},
        {12742.001f, 0.0f, OrbitFault::BaselineTooLong, "baseline_length", 32, 12742.001f},
        {3.4e38f, 0.0f, OrbitFault::BaselineTooLong, "baseline_length", 32, 3.4e38f},
        {-9.6e37f, 0.0f, OrbitFault::BaselineTooLong, "baseline_length", 32, -9.6e37f},
        {INFINITY, 0.0f, OrbitFault::NotFinite, "baseline_length", 32, INFINITY},
        {0.5f, 5.9341194e36f, OrbitFault::BaselineAzimuthTooLarge, "baseline_azimuth", 28, 3.4e38f},
        {0.5f, -361.0f * degree, OrbitFault::BaselineAzimuthTooLarge, "baseline_azimuth", 28,
         -361.0f},
    };
    for (const Case& c : cases) {
        // Filled by position, azimuth fourth and length last; reordering the record's members
        // would make the table test other quantities.
        AntennaPair pair = {0.7f, 0.5f, 0.0f, c.azimuth, 0.0f, c.length};
        const OrbitCheck check = CheckAntennaPair(pair);
        EXPECT_EQ(check.fault, c.fault) << c.length << " km, " << c.azimuth << " rad";
        if (c.fault == OrbitFault::None) continue;
        EXPECT_STREQ(check.field, c.name);
        EXPECT_EQ(check.file_line, c.line);
        // Compared with a tolerance of a few float steps, since an azimuth given in radians is
        // reported back in degrees.
        EXPECT_FLOAT_EQ(check.value, c.named);
        EXPECT_TRUE(check.reason != nullptr);
    }
}

}  // namespace
