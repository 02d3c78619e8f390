// Azimuth, elevation and their rates seen from the first antenna.
#include <gtest/gtest.h>

#include <cmath>

#include "kepler/geometry.h"
#include "kepler/reference_orbit_test.h"

namespace {

using namespace fixtures;
namespace ref = reference;

// Angle difference folded into (-pi, pi].
double Turn(double a, double b) { return std::remainder(a - b, 2 * ref::PI); }

// The direction tables pass the vertical tilt as the site's third value.
AntennaSite Tilted(float tilt) {
    AntennaSite s = Site();
    s.radius = tilt;
    return s;
}

// A circular polar orbit that has the satellite over (lat, lon) at t = 0.
OrbitElements Over(double lat_deg, double lon_deg) {
    return OrbitElements{Rad(lon_deg), Rad(lat_deg), Rad(90.0), 0.0f, 0.0f, 7500.0f};
}

TEST(AzimuthElevation, CardinalDirectionsCountFromNorthTowardsWest) {
    struct Case {
        double ant_lat, ant_lon, sat_lat, sat_lon, azimuth;
    };
    const double pi = ref::PI;
    const Case cases[] = {
        {0, 20, 25, 20, 0},            // due north
        {0, 20, -25, 20, pi},          // due south
        {0, 20, 0, 0, pi / 2},         // due west
        {0, 20, 0, 40, 3 * pi / 2},    // due east
        {50, -70, 70, -70, 0},         // north at mid latitude
        {50, -70, 30, -70, pi},        // south at mid latitude
        {50, -70, 80, 110, 0},         // north across the pole
        {-35, 150, -55, 150, pi},      // south in the southern hemisphere
    };
    for (const Case& c : cases) {
        const OrbitElements o = Over(c.sat_lat, c.sat_lon);
        const AntennaSite s{Rad(c.ant_lat), Rad(c.ant_lon), 0.0f};
        const float t = 0.0f;
        const auto [az, el] = AzimuthElevation(t, EccentricAnomaly(t, o), o, s);
        EXPECT_NEAR(Turn(az, c.azimuth), 0.0, 1e-5) << c.sat_lat << " " << c.sat_lon;
        EXPECT_GE(az, 0.0f);
        EXPECT_LT(az, 6.2831855f);
    }
}

TEST(AzimuthElevation, AgreesWithTheReferenceOrbitWithAndWithoutTilt) {
    for (const OrbitElements& o : {LowOrbit(), EllipticOrbit()}) {
        for (float tilt : {0.0f, 0.02f, -0.3f}) {
            const AntennaSite s = Tilted(tilt);
            for (float t = 0.0f; t < 86400.0f; t += 457.0f) {
                const auto [az, el] = AzimuthElevation(t, EccentricAnomaly(t, o), o, s);
                const double ref_el = ref::Elevation(o, t, s.latitude, s.longitude, tilt);
                EXPECT_NEAR(el, ref_el, 2e-5) << "t=" << t << " tilt=" << tilt;
                if (std::fabs(ref_el) < 1.4) {
                    EXPECT_NEAR(Turn(az, ref::Azimuth(o, t, s.latitude, s.longitude, tilt)), 0.0, 3e-5)
                        << "t=" << t << " tilt=" << tilt;
                }
            }
        }
    }
}

TEST(AzimuthElevation, ZeroTiltElevationAgreesWithTheVisibilityTriangle) {
    const AntennaSite s = Tilted(0.0f);
    const float min_el = Rad(5.0);
    int above = 0, below = 0;
    for (const OrbitElements& o : {LowOrbit(), EllipticOrbit()}) {
        for (float t = 0.0f; t < 86400.0f; t += 20.0f) {
            const float E = EccentricAnomaly(t, o);
            const auto [az, el] = AzimuthElevation(t, E, o, s);
            const bool visible = IsVisible(t, E, o, ObserverAt(s, min_el));
            if (el > min_el + 1e-5f) {
                EXPECT_TRUE(visible) << t;
                ++above;
            } else if (el < min_el - 1e-5f) {
                EXPECT_FALSE(visible) << t;
                ++below;
            }
        }
    }
    EXPECT_GT(above, 100);  // both sides are exercised
    EXPECT_GT(below, 100);
}

TEST(AzimuthElevation, ZenithAndNadir) {
    // Circular equatorial orbit, satellite straight above (a = 7000) or
    // straight below (a = 3000) an antenna at latitude 0, longitude 0.
    const AntennaSite s{0.0f, 0.0f, 0.0f};
    const float t = 0.0f;
    for (float a : {7000.0f, 3000.0f}) {
        const OrbitElements o{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, a};
        const auto [az, el] = AzimuthElevation(t, EccentricAnomaly(t, o), o, s);
        EXPECT_EQ(az, 0.0f);
        EXPECT_NEAR(el, a > 6371 ? ref::PI / 2 : -ref::PI / 2, 1e-7);
        float rates[2] = {-1, -1};
        AngularRates(t, EccentricAnomaly(t, o), o, s, rates);
        EXPECT_EQ(rates[0], 0.0f);
        EXPECT_EQ(rates[1], 0.0f);
    }
}

TEST(AngularRates, StationarySatelliteKeepsAFixedDirection) {
    // Circular equatorial orbit whose mean motion is the Earth's rate.
    const float a = static_cast<float>(std::cbrt(static_cast<double>(EARTH_MU) /
                                                 (static_cast<double>(EARTH_RATE) * EARTH_RATE)));
    const OrbitElements o{Rad(20.0), Rad(0.0), 0.0f, 0.0f, 0.0f, a};
    for (float tilt : {0.0f, 0.05f}) {
        const AntennaSite s{Rad(40.0), Rad(10.0), tilt};
        const auto [az0, el0] = AzimuthElevation(0.0f, EccentricAnomaly(0.0f, o), o, s);
        EXPECT_GT(el0, 0.3f);
        for (float t = 0.0f; t <= 86400.0f; t += 3600.0f) {
            const float E = EccentricAnomaly(t, o);
            const auto [az, el] = AzimuthElevation(t, E, o, s);
            float rates[2];
            AngularRates(t, E, o, s, rates);
            EXPECT_NEAR(Turn(az, az0), 0.0, 2e-5) << t;
            EXPECT_NEAR(el, el0, 2e-5) << t;
            EXPECT_NEAR(rates[0], 0.0, 1e-8) << t;
            EXPECT_NEAR(rates[1], 0.0, 1e-8) << t;
        }
    }
}

TEST(AngularRates, AreTheTimeDerivativesOfAzimuthAndElevation) {
    // Central differences of AzimuthElevation along the orbit (float
    // pipeline, step 1 s, azimuth unwrapped) and the reference derivatives
    // (taken at the model's own anomaly), at every grid time where the
    // satellite is within 80 deg of the horizon plane, for both orbits and
    // two tilts.
    int points = 0;
    for (const OrbitElements& o : {LowOrbit(), EllipticOrbit()}) {
        for (float tilt : {0.0f, 0.02f}) {
            const AntennaSite s = Tilted(tilt);
            for (float t = 2.0f; t < 86400.0f; t += 37.0f) {
                float rates[2];
                const float tm = t - 1.0f, tp = t + 1.0f;
                const float E = EccentricAnomaly(t, o);
                const auto [az_m, el_m] = AzimuthElevation(tm, EccentricAnomaly(tm, o), o, s);
                const auto [az_p, el_p] = AzimuthElevation(tp, EccentricAnomaly(tp, o), o, s);
                const auto [az, el] = AzimuthElevation(t, E, o, s);
                if (std::fabs(el) > 1.4f) continue;
                AngularRates(t, E, o, s, rates);
                const double own_az = Turn(az_p, az_m) / 2.0;
                const double own_el = (static_cast<double>(el_p) - el_m) / 2.0;
                EXPECT_NEAR(rates[0], own_az, 2e-5 + 2e-3 * std::fabs(own_az)) << "t=" << t;
                EXPECT_NEAR(rates[1], own_el, 2e-5 + 2e-3 * std::fabs(own_el)) << "t=" << t;
                const double tr = ref::TimeOfAnomaly(o, t, E);
                const double ref_el = ref::Rate(
                    [&](double x) { return ref::Elevation(o, x, s.latitude, s.longitude, tilt); }, tr);
                const double ref_az = ref::Rate(
                    [&](double x) {
                        return Turn(ref::Azimuth(o, x, s.latitude, s.longitude, tilt),
                                    ref::Azimuth(o, tr, s.latitude, s.longitude, tilt));
                    },
                    tr);
                EXPECT_NEAR(rates[0], ref_az, 1e-7 + 1e-4 * std::fabs(ref_az)) << "t=" << t;
                EXPECT_NEAR(rates[1], ref_el, 1e-7 + 1e-4 * std::fabs(ref_el)) << "t=" << t;
                ++points;
            }
        }
    }
    EXPECT_GT(points, 1000);
}

TEST(AngularRates, AzimuthRateStaysContinuousWhereTheAzimuthWrapsAtNorth) {
    // Passes of the low orbit north of the antenna cross azimuth 0: there the
    // azimuth jumps between 2pi and 0 but its rate is smooth and equals the
    // unwrapped difference.
    const OrbitElements o = LowOrbit();
    const AntennaSite s = Tilted(0.0f);
    int wraps = 0;
    float prev_az = -1;
    for (float t = 0.0f; t < 86400.0f; t += 1.0f) {
        const auto [az, el] = AzimuthElevation(t, EccentricAnomaly(t, o), o, s);
        if (prev_az >= 0 && std::fabs(az - prev_az) > 3.0f && el > 0.0f) {
            ++wraps;
            float before[2], after[2];
            const float tb = t - 1.0f;
            AngularRates(tb, EccentricAnomaly(tb, o), o, s, before);
            AngularRates(t, EccentricAnomaly(t, o), o, s, after);
            const double jump = Turn(az, prev_az);  // unwrapped change over 1 s
            EXPECT_NEAR(after[0], before[0], 1e-4 + 0.02 * std::fabs(before[0])) << t;
            EXPECT_NEAR(0.5 * (after[0] + before[0]), jump, 2e-5 + 2e-3 * std::fabs(jump)) << t;
        }
        prev_az = az;
    }
    EXPECT_GT(wraps, 0);
}

TEST(AngularRates, ElevationRisesBeforeTheHighestPointOfAPassAndFallsAfter) {
    const OrbitElements o = LowOrbit();
    const AntennaSite s = Tilted(0.0f);
    float best_t = 0, best = -10;
    for (float t = 0.0f; t < 86400.0f; t += 5.0f) {
        const auto [az, el] = AzimuthElevation(t, EccentricAnomaly(t, o), o, s);
        if (el > best) { best = el; best_t = t; }
    }
    ASSERT_GT(best, 0.3f);
    float rates[2];
    AngularRates(best_t - 60, EccentricAnomaly(best_t - 60, o), o, s, rates);
    EXPECT_GT(rates[1], 0.0f);
    AngularRates(best_t + 60, EccentricAnomaly(best_t + 60, o), o, s, rates);
    EXPECT_LT(rates[1], 0.0f);
}

}  // namespace
