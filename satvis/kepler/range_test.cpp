// Range and radial velocity from the antenna at its own radius.
#include <gtest/gtest.h>

#include <cmath>

#include "kepler/geometry.h"
#include "kepler/reference_orbit_test.h"

namespace {

using namespace fixtures;
namespace ref = reference;

double Period(const OrbitElements& o) { return 2 * ref::PI / ref::MeanMotion(o); }

// Range along the orbit as the tables compute it: E follows t.
float RangeAt(const OrbitElements& o, const AntennaSite& s, float t) {
    return SlantRange(t, EccentricAnomaly(t, o), o, s);
}

struct Case {
    const char* name;
    OrbitElements orbit;
};
const Case kCases[] = {{"low", LowOrbit()}, {"elliptic", EllipticOrbit()}};

TEST(SlantRange, IsTheDistanceFromTheAntennaToTheSatellite) {
    for (const Case& c : kCases) {
        for (float radius : {6371.2f, 6371.0f, 6500.0f}) {
            AntennaSite s = Site();
            s.radius = radius;
            const double P = Period(c.orbit);
            for (int k = 0; k < 60; ++k) {
                const float t = std::round(static_cast<float>(c.orbit.perigee_time + k * P / 59.3));
                const double expected = ref::Range(c.orbit, t, s.latitude, s.longitude, radius);
                EXPECT_NEAR(RangeAt(c.orbit, s, t), expected, 0.02 + 2e-6 * expected)
                    << c.name << " t=" << t;
            }
        }
    }
}

TEST(RangeRate, IsTheTimeDerivativeOfTheRange) {
    // Against the central difference of SlantRange itself (float pipeline,
    // step 4 s) and against the exact derivative of the reference orbit,
    // at points all round both orbits, the Earth's rotation included.
    for (const Case& c : kCases) {
        const AntennaSite s = Site();
        const double P = Period(c.orbit);
        for (int k = 0; k < 80; ++k) {
            const float t = std::round(static_cast<float>(c.orbit.perigee_time + k * P / 79.1));
            const float rate = RangeRate(t, EccentricAnomaly(t, c.orbit), c.orbit, s);
            const double own = (static_cast<double>(RangeAt(c.orbit, s, t + 4.0f)) -
                                RangeAt(c.orbit, s, t - 4.0f)) / 8.0;
            EXPECT_NEAR(rate, own, 3e-3) << c.name << " t=" << t;
            const double exact = ref::Rate(
                [&](double x) { return ref::Range(c.orbit, x, s.latitude, s.longitude, s.radius); }, t);
            EXPECT_NEAR(rate, exact, 2e-5 + 1e-5 * std::fabs(exact)) << c.name << " t=" << t;
        }
    }
}

TEST(RangeRate, FromTheEarthsCentreIsTheRateOfTheOrbitRadius) {
    // Radius 0: the range is r = a (1 - e cos E) and the radial velocity dr/dt,
    // zero at perigee and apogee, zero throughout for a circular orbit.
    for (const Case& c : kCases) {
        AntennaSite centre = Site();
        centre.radius = 0.0f;
        const double n = ref::MeanMotion(c.orbit);
        const double a = c.orbit.semi_major_axis, e = c.orbit.eccentricity;
        for (int k = 0; k < 24; ++k) {
            const float t = static_cast<float>(c.orbit.perigee_time + k * Period(c.orbit) / 24);
            const float E = EccentricAnomaly(t, c.orbit);
            const double r = a * (1 - e * std::cos(E));
            const double rdot = a * e * std::sin(E) * n / (1 - e * std::cos(E));
            EXPECT_NEAR(SlantRange(t, E, c.orbit, centre), r, 1e-6 * r);
            EXPECT_NEAR(RangeRate(t, E, c.orbit, centre), rdot, 1e-6 + 1e-5 * std::fabs(rdot));
        }
        const float perigee = c.orbit.perigee_time;
        EXPECT_NEAR(RangeRate(perigee, EccentricAnomaly(perigee, c.orbit), c.orbit, centre), 0.0, 1e-9);
    }
    OrbitElements circular = LowOrbit();
    circular.eccentricity = 0.0f;
    AntennaSite centre = Site();
    centre.radius = 0.0f;
    for (float t : {0.0f, 777.0f, 3000.0f})
        EXPECT_EQ(RangeRate(t, EccentricAnomaly(t, circular), circular, centre), 0.0f);
}

TEST(RangeRate, ChangesSignAtTheClosestApproachOfAPass) {
    const OrbitElements o = LowOrbit();
    const AntennaSite s = Site();
    // find the closest approach of the first pass over the antenna by range
    float best_t = 0.0f, best = 1e30f;
    for (float t = 0.0f; t < 86400.0f; t += 10.0f) {
        const float r = RangeAt(o, s, t);
        if (r < best) { best = r; best_t = t; }
        if (best < 2500.0f && r > best + 2000.0f) break;
    }
    ASSERT_LT(best, 2500.0f);
    EXPECT_LT(RangeRate(best_t - 60, EccentricAnomaly(best_t - 60, o), o, s), -0.5f);
    EXPECT_GT(RangeRate(best_t + 60, EccentricAnomaly(best_t + 60, o), o, s), 0.5f);
}

TEST(RangeRate, SatelliteAtTheAntennaGivesZero) {
    // Circular equatorial orbit through an antenna placed on it.
    const OrbitElements o{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 7000.0f};
    const AntennaSite s{0.0f, 0.0f, 7000.0f};
    const float t = 0.0f;
    const float E = EccentricAnomaly(t, o);
    EXPECT_EQ(SlantRange(t, E, o, s), 0.0f);
    EXPECT_EQ(RangeRate(t, E, o, s), 0.0f);
}

}  // namespace
