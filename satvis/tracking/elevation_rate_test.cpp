// The bound on the elevation's rate against the propagator itself, every
// second of a day for every orbit class, and the least times it gives.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tracking/tle_file.h"
#include "tracking/earth.h"
#include "tracking/elevation_rate.h"
#include "tracking/tle_source.h"
#include "tracking/utc_time.h"

namespace {

struct Orbit {
    const char* name;
    const char* line1;
    const char* line2;
    double latitude, longitude, height_m;
    const char* from;
    double least_use;  // of the bound's rate at the fastest second
};

const Orbit ORBITS[] = {
    {"low", "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
     "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550", 52.0, 4.5, 10.0,
     "2006-06-26T00:00:00Z", 0.3},
    {"low, dragged", "1 06251U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  3985",
     "2 06251  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  6774", 60.0, 20.0, 4000.0,
     "2006-06-25T00:00:00Z", 0.3},
    {"medium", "1 28129U 03058A   06175.57071136 -.00000104  00000-0  10000-3 0   459",
     "2 28129  54.7298 324.8098 0048506 266.2640  93.1663  2.00562768 18443", 52.0, 4.5, 10.0,
     "2006-06-24T00:00:00Z", 0.3},
    {"geosynchronous", "1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600",
     "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119", -33.9, 151.2, 50.0,
     "2006-06-26T00:00:00Z", 0.02},
    {"Molniya", "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813",
     "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656", 52.0, 4.5, 10.0,
     "2006-06-25T00:00:00Z", 0.3},
    {"transfer orbit", "1 23599U 95029B   06171.76535463  .00085586  12891-6  12956-2 0  2905",
     "2 23599   6.9327   0.2849 5782022 274.4436  25.2425  4.47796565123555", 5.0, -52.0, 10.0,
     "2006-06-20T00:00:00Z", 0.3},
};

TEST(ElevationRateBound, HoldsEverySecondOfADayForEveryOrbitClass) {
    for (const Orbit& o : ORBITS) {
        TleRecord record;
        std::string error;
        ASSERT_TRUE(ParseTle({"test", 1, o.line1, o.line2}, TleReadOptions{}, record, error)) << error;
        TleSatellite sat;
        ASSERT_EQ(TleSatelliteInit(record, sat), Sgp4Error::None);
        GroundSite site{};
        MakeSite(o.latitude, o.longitude, o.height_m, site);
        TimePoint from{};
        ASSERT_TRUE(ParseUtc(o.from, from, error));
        ElevationRateBound bound{};
        ElevationRateBoundFor(sat, site, from, AddSeconds(from, 86400.0), bound);
        double closest = 1e9, fastest = 0.0, rate_use = 0.0;
        for (int s = 0; s <= 86400; ++s) {
            const TimePoint t = AddSeconds(from, s);
            Sgp4Model model = sat.model;
            Sgp4State teme{};
            ASSERT_EQ(Sgp4Propagate(model, MinutesFromEpoch(sat, t), teme), Sgp4Error::None);
            EarthFixedState fixed{};
            TemeToEarthFixed(teme, t, fixed);
            const double* r = fixed.position;
            const double* v = fixed.velocity;
            closest = std::fmin(closest, std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]));
            fastest = std::fmax(fastest, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
            // The elevation's rate from a central difference over 20 ms.
            Topocentric before{}, after{};
            ASSERT_EQ(TleLookAt(sat, site, AddSeconds(t, -0.01), before), Sgp4Error::None);
            ASSERT_EQ(TleLookAt(sat, site, AddSeconds(t, 0.01), after), Sgp4Error::None);
            const double rate = std::fabs(after.elevation - before.elevation) / 0.02;
            const double allowed =
                MaxElevationRate(bound, std::fmax(before.elevation, after.elevation));
            EXPECT_LE(rate, allowed) << o.name << " at " << FormatUtc(t, 0);
            rate_use = std::fmax(rate_use, rate / allowed);
        }
        EXPECT_GE(closest, bound.min_radius) << o.name;
        EXPECT_LE(fastest, bound.max_speed) << o.name;
        // The bound is not so loose as to be of no use (over a geosynchronous
        // orbit it takes the satellite's speed in space, not the little it
        // moves over the Earth).
        EXPECT_GT(rate_use, o.least_use) << o.name;
    }
}

// For near-Earth sets, what the culmination search takes from a look: the
// rate of the sine of the elevation from the propagator's velocity,
// (v . up - sin(e) range rate) / range, agrees with the central difference
// of the looks to the velocity's own error (SGP4's velocity is not quite the
// derivative of its position: within 1 m/s + 0.1 % here), and the second
// difference stays within max_acceleration / range + 2 max_speed^2 / range^2.
TEST(ElevationRateBound, SineOfTheElevationBendsNoFasterThanTheAccelerationAllows) {
    for (const Orbit& o : ORBITS) {
        TleRecord record;
        std::string error;
        ASSERT_TRUE(ParseTle({"test", 1, o.line1, o.line2}, TleReadOptions{}, record, error)) << error;
        TleSatellite sat;
        ASSERT_EQ(TleSatelliteInit(record, sat), Sgp4Error::None);
        GroundSite site{};
        MakeSite(o.latitude, o.longitude, o.height_m, site);
        TimePoint from{};
        ASSERT_TRUE(ParseUtc(o.from, from, error));
        ElevationRateBound bound{};
        ElevationRateBoundFor(sat, site, from, AddSeconds(from, 86400.0), bound);
        if (sat.model.deep_space) {
            EXPECT_EQ(bound.max_acceleration, 0.0) << o.name;
            continue;
        }
        ASSERT_GT(bound.max_acceleration, 0.0) << o.name;
        const auto sine = [&](const TimePoint& t, Topocentric& look) {
            EXPECT_EQ(TleLookAt(sat, site, t, look), Sgp4Error::None);
            return std::sin(look.elevation * (M_PI / 180.0));
        };
        double bend_use = 0.0;
        for (int s = 1; s < 86400; s += 7) {
            const TimePoint t = AddSeconds(from, s);
            Topocentric at{}, a{}, b{}, before{}, after{};
            const double w = sine(t, at);
            const double rate = (at.up_rate - w * at.range_rate) / at.range;
            const double difference = (sine(AddSeconds(t, 0.05), a) - sine(AddSeconds(t, -0.05), b)) / 0.1;
            const double speed_error = 1e-3 + 1e-3 * bound.max_speed;
            EXPECT_LE(std::fabs(rate - difference), 2.0 * speed_error / at.range)
                << o.name << " at " << FormatUtc(t, 0);
            const double bend =
                std::fabs(sine(AddSeconds(t, 1.0), after) - 2.0 * w + sine(AddSeconds(t, -1.0), before));
            const double near = std::fmin(at.range, std::fmin(before.range, after.range));
            const double allowed = bound.max_acceleration / near +
                                   2.0 * bound.max_speed * bound.max_speed / (near * near);
            EXPECT_LE(bend, allowed) << o.name << " at " << FormatUtc(t, 0);
            bend_use = std::fmax(bend_use, bend / allowed);
        }
        EXPECT_GT(bend_use, 0.05) << o.name;  // of some use
    }
}

TEST(ElevationRateBound, LeastTimesAddUpOverTheBands) {
    TleRecord record;
    std::string error;
    ASSERT_TRUE(ParseTle({"test", 1, ORBITS[0].line1, ORBITS[0].line2}, TleReadOptions{}, record, error));
    TleSatellite sat;
    ASSERT_EQ(TleSatelliteInit(record, sat), Sgp4Error::None);
    GroundSite site{};
    MakeSite(52.0, 4.5, 10.0, site);
    TimePoint from{};
    ASSERT_TRUE(ParseUtc(ORBITS[0].from, from, error));
    ElevationRateBound b{};
    ElevationRateBoundFor(sat, site, from, AddSeconds(from, 86400.0), b);
    // A near-circular orbit of radius 7,148 km at 7.5 km/s: the bound lies a
    // little below it, and allows at most about 1.6 deg/s overhead.
    EXPECT_GT(b.min_radius, 7148.0 - 100.0);
    EXPECT_LT(b.min_radius, 7148.0 - 20.0);
    EXPECT_NEAR(b.max_speed, 7.5 + 0.55, 0.2);
    EXPECT_LT(MaxElevationRate(b, 90.0), 1.8);
    EXPECT_LT(MaxElevationRate(b, 0.0), MaxElevationRate(b, 10.0));
    const double levels[] = {-90.0, -45.3, -0.2, 0.0, 4.99, 5.0, 5.01, 5.26, 62.7581, 89.9, 90.0};
    for (double a : levels)
        for (double c : levels) {
            const double t = LeastElevationTime(b, a, c);
            EXPECT_EQ(t, LeastElevationTime(b, c, a));
            if (a == c) {
                EXPECT_EQ(t, 0.0);
                continue;
            }
            const double lo = std::fmin(a, c), hi = std::fmax(a, c);
            // No faster than the rate at the top all the way, no slower than
            // the rate at the bottom.
            EXPECT_GE(t, (hi - lo) / MaxElevationRate(b, hi) * (1.0 - 1e-12)) << a << " " << c;
            EXPECT_LE(t, (hi - lo) / MaxElevationRate(b, lo) * (1.0 + 1e-12)) << a << " " << c;
            // Split at a band's edge the times add up; inside a band the
            // lower part takes the lower rate of its own top, so more.
            for (double m : levels) {
                if (!(lo < m && m < hi)) continue;
                const double split = LeastElevationTime(b, lo, m) + LeastElevationTime(b, m, hi);
                if (std::fmod(m, 0.5) == 0.0) {
                    EXPECT_NEAR(t, split, 1e-9 * t) << lo << " " << m << " " << hi;
                } else {
                    EXPECT_LE(t, split * (1.0 + 1e-12)) << lo << " " << m << " " << hi;
                }
            }
        }
}

}  // namespace
