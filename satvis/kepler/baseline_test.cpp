// Range and range-rate differences between the two antennas.
#include <gtest/gtest.h>

#include <cmath>

#include "kepler/geometry.h"
#include "kepler/reference_orbit_test.h"

namespace {

using namespace fixtures;
namespace ref = reference;

AntennaPair Pair(float tilt, double azimuth_deg, double elevation_deg, float length) {
    const AntennaSite s = Site();
    return AntennaPair{s.latitude, s.longitude, tilt, Rad(azimuth_deg), Rad(elevation_deg), length};
}

// Angle at the satellite between the lines of sight to the two antennas.
double Parallax(const OrbitElements& o, const AntennaPair& p, double t);

// Exact difference of the distances from the two antennas in the reference
// model: the second antenna at the end of the baseline laid out in the
// first antenna's (tilted) horizon frame, azimuth counted towards west.
double ExactDifference(const OrbitElements& o, const AntennaPair& p, double t) {
    const ref::Frame f = ref::Horizon(p.latitude, p.longitude, p.vertical_tilt);
    const double L = p.baseline_length, b = p.baseline_azimuth, e = p.baseline_elevation;
    const ref::V3 first = ref::Ground(p.latitude, p.longitude, EARTH_RADIUS);
    const ref::V3 base = (L * std::cos(e) * std::cos(b)) * f.north +
                         (-L * std::cos(e) * std::sin(b)) * f.east + (L * std::sin(e)) * f.up;
    const ref::V3 sat = ref::Satellite(o, t);
    return ref::Norm(sat - first) - ref::Norm(sat - (first + base));
}

double Parallax(const OrbitElements& o, const AntennaPair& p, double t) {
    const double L = p.baseline_length;
    const double rho1 = ref::Norm(ref::Sight(o, t, p.latitude, p.longitude));
    const double rho2 = rho1 - ExactDifference(o, p, t);
    // law of cosines in the triangle antenna 1, antenna 2, satellite
    const double c = (rho1 * rho1 + rho2 * rho2 - L * L) / (2 * rho1 * rho2);
    return std::acos(std::fmin(1.0, c));
}

float DifferenceAt(const OrbitElements& o, const AntennaPair& p, float t) {
    return RangeDifference(t, EccentricAnomaly(t, o), o, p);
}

// The long baselines see a parallax above the limit from the low orbit and
// mostly below it from the far part of the elliptic one; the short ones
// are always beyond the limit (far field).
struct Case {
    const char* name;
    AntennaPair pair;
};
const Case kCases[] = {
    {"20 km west-up", Pair(0.0f, 90.0, 10.0, 20.0f)},
    {"35 km south-east, tilted", Pair(0.01f, 200.0, -5.0, 35.0f)},
    {"50 m north", Pair(0.0f, 0.0, 0.0, 0.05f)},
    {"200 m east, tilted", Pair(-0.02f, 270.0, 30.0, 0.2f)},
};
constexpr double kParallaxLimitAngle = 0.00098;  // acos(PARALLAX_LIMIT)

TEST(RangeDifference, IsTheDifferenceOfTheDistancesFromTheTwoAntennas) {
    for (const Case& c : kCases) {
        for (const OrbitElements& o : {LowOrbit(), EllipticOrbit()}) {
            for (float t = 0.0f; t < 86400.0f; t += 613.0f) {
                const float E = EccentricAnomaly(t, o);
                const double tr = ref::TimeOfAnomaly(o, t, E);
                const double exact = ExactDifference(o, c.pair, tr);
                const double rho = ref::Norm(ref::Sight(o, tr, c.pair.latitude, c.pair.longitude));
                // Beyond the parallax limit the far-field value L cos(alpha)
                // is used, within L psi / 2 of the exact difference.
                const double psi = Parallax(o, c.pair, tr);
                const double far_error =
                    psi < 1.25 * kParallaxLimitAngle ? c.pair.baseline_length * psi / 2 : 0.0;
                // cos(psi) is held in float next to 1, so the parallax term
                // carries an error of about 1e-7 rho.
                EXPECT_NEAR(DifferenceAt(o, c.pair, t), exact,
                            1e-5 + 2e-6 * c.pair.baseline_length + 3e-7 * rho + far_error)
                    << c.name << " t=" << t;
            }
        }
    }
}

TEST(RangeRateDifference, IsTheTimeDerivativeOfTheRangeDifference) {
    // Against the central difference of RangeDifference itself and, where
    // the parallax term is in use, the exact derivative of the reference
    // geometry. In the near field the float cos(psi) makes RangeDifference
    // noisy at about 1e-7 rho, so the difference step there is 10 s and the
    // bound carries that noise and the step's own truncation error.
    int near_points = 0, far_points = 0;
    for (const Case& c : kCases) {
        const double L = c.pair.baseline_length;
        for (const OrbitElements& o : {LowOrbit(), EllipticOrbit()}) {
            for (float t = 30.0f; t < 86400.0f; t += 419.0f) {
                const float E = EccentricAnomaly(t, o);
                const float rate = RangeRateDifference(t, E, o, c.pair);
                const double tr = ref::TimeOfAnomaly(o, t, E);
                const double rho = ref::Norm(ref::Sight(o, tr, c.pair.latitude, c.pair.longitude));
                const double psi = Parallax(o, c.pair, tr);
                // the difference jumps by about L psi / 2 where it switches
                // between near and far field, and the float cos(psi), a few
                // units of its last place from 1, decides the side only
                // roughly: no derivative near the switch
                if (std::fabs(psi / kParallaxLimitAngle - 1.0) < 0.25) continue;
                const bool near = psi > kParallaxLimitAngle;
                ++(near ? near_points : far_points);
                const float h = near ? 10.0f : 1.0f;
                const double own = (static_cast<double>(DifferenceAt(o, c.pair, t + h)) -
                                    DifferenceAt(o, c.pair, t - h)) / (2.0 * h);
                const double noise = near ? 3e-7 * rho / h : 0.0;
                const double truncation = L * std::pow(8.0 / rho, 3) * h * h / 6;
                EXPECT_NEAR(rate, own, 1e-5 + 2e-3 * std::fabs(own) + noise + truncation)
                    << c.name << " t=" << t;
                if (near) {
                    const double exact =
                        ref::Rate([&](double x) { return ExactDifference(o, c.pair, x); }, tr);
                    EXPECT_NEAR(rate, exact, 1e-6 + 1e-4 * std::fabs(exact)) << c.name << " t=" << t;
                }
            }
        }
    }
    EXPECT_GT(near_points, 100);
    EXPECT_GT(far_points, 100);
}

TEST(RangeDifference, BaselineDirectionsFollowTheHorizonFrame) {
    // Second antenna straight above: L sin(elevation). Baseline towards
    // west (azimuth 90) with the satellite due west: L cos(elevation).
    const OrbitElements o = LowOrbit();
    AntennaPair up = Pair(0.0f, 0.0, 90.0, 0.1f);
    AntennaSite s = Site();
    s.radius = 0.0f;  // tilt 0 for AzimuthElevation
    for (float t = 0.0f; t < 20000.0f; t += 997.0f) {
        const float E = EccentricAnomaly(t, o);
        const auto [az, el] = AzimuthElevation(t, E, o, s);
        EXPECT_NEAR(RangeDifference(t, E, o, up), 0.1 * std::sin(el), 1e-6) << t;
    }
    // satellite due west of an antenna on the equator
    const OrbitElements west{Rad(0.0), Rad(0.0), Rad(90.0), 0.0f, 0.0f, 7500.0f};
    const AntennaPair towards_west{0.0f, Rad(20.0), 0.0f, Rad(90.0), 0.0f, 0.1f};
    const AntennaPair towards_east{0.0f, Rad(20.0), 0.0f, Rad(270.0), 0.0f, 0.1f};
    const AntennaSite ws{0.0f, Rad(20.0), 0.0f};
    const auto [az, el] = AzimuthElevation(0.0f, 0.0f, west, ws);
    EXPECT_NEAR(RangeDifference(0.0f, 0.0f, west, towards_west), 0.1 * std::cos(el), 1e-6);
    EXPECT_NEAR(RangeDifference(0.0f, 0.0f, west, towards_east), -0.1 * std::cos(el), 1e-6);
}

TEST(RangeDifference, DegenerateBaselinesGiveFiniteValues) {
    const OrbitElements o = LowOrbit();
    const float t = 1234.0f;
    const float E = EccentricAnomaly(t, o);
    // length 0: no second antenna, no difference
    const AntennaPair none = Pair(0.0f, 45.0, 10.0, 0.0f);
    EXPECT_EQ(RangeDifference(t, E, o, none), 0.0f);
    EXPECT_EQ(RangeRateDifference(t, E, o, none), 0.0f);
    // baseline pointing along the line of sight (sin alpha = 0, and cos alpha
    // can round past 1): the difference is the length, the rate finite
    AntennaSite s = Site();
    s.radius = 0.0f;
    const auto [az, el] = AzimuthElevation(t, E, o, s);
    for (float L : {0.05f, 20.0f}) {
        AntennaPair along{s.latitude, s.longitude, 0.0f, az, el, L};
        const float d = RangeDifference(t, E, o, along);
        const float r = RangeRateDifference(t, E, o, along);
        EXPECT_NEAR(d, L, 1e-4 * L) << L;
        EXPECT_TRUE(std::isfinite(r)) << L;
        AntennaPair back = along;
        back.baseline_azimuth = static_cast<float>(az + ref::PI);
        back.baseline_elevation = -el;
        EXPECT_NEAR(RangeDifference(t, E, o, back), -L, 1e-4 * L) << L;
        EXPECT_TRUE(std::isfinite(RangeRateDifference(t, E, o, back))) << L;
    }
}

}  // namespace
