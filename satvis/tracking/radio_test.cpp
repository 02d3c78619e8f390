// The radio values of an element-set satellite: Doppler shift, sub-satellite
// point, sunlight and the Sun's elevation at a site.
#include "tracking/radio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TimePoint Utc(const char* text) {
    TimePoint t{};
    std::string error;
    EXPECT_TRUE(ParseUtc(text, t, error)) << error;
    return t;
}

double Norm(const double v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

TEST(RadioDoppler, FirstOrderInTheRangeRate) {
    struct Case {
        double frequency, rate, shift;
    } cases[] = {
        {437.8e6, -7.0, 437.8e6 * 7.0 / 299792.458},   // approaching: higher
        {437.8e6, 7.0, -437.8e6 * 7.0 / 299792.458},   // receding: lower
        {2.2e9, 0.0, 0.0},
        {299792458.0, 1.0, -1000.0},  // 1 km/s at a 1 m wavelength: 1 kHz
    };
    for (const Case& c : cases) EXPECT_NEAR(DopplerShift(c.frequency, c.rate), c.shift, 1e-9);
}

// The Sun's direction against the Sun's coordinates of date at equinoxes and
// solstices (right ascension and declination of date of the Astronomical
// Almanac, to 0.01 deg): TEME shares the true equator and differs from the
// true equinox by the equation of the equinoxes (at most 0.005 deg).
TEST(RadioSun, DirectionAtTheSeasons) {
    struct Case {
        const char* utc;
        double declination;  // deg, of date
        double ra;           // deg, of date
    } cases[] = {
        {"2020-03-20T03:50:00Z", 0.0, 0.0},      // March equinox
        {"2020-06-20T21:44:00Z", 23.4367, 90.0},  // June solstice
        {"2020-09-22T13:31:00Z", 0.0, 180.0},    // September equinox
        {"2020-12-21T10:02:00Z", -23.4367, 270.0},
    };
    for (const Case& c : cases) {
        double sun[3];
        SunPositionTeme(Utc(c.utc), sun);
        const double r = Norm(sun);
        EXPECT_NEAR(r, 1.496e8, 0.03e8) << c.utc;
        EXPECT_NEAR(std::asin(sun[2] / r) * 180.0 / M_PI, c.declination, 0.01) << c.utc;
        double ra = std::atan2(sun[1], sun[0]) * 180.0 / M_PI;
        if (ra < -1.0) ra += 360.0;
        EXPECT_NEAR(ra, c.ra, 0.02) << c.utc;
    }
}

// The hourly interpolation: within 0.2 arc seconds of the direct position,
// exact at the whole hours, and the same value whatever the cache held.
TEST(RadioSun, HourlyInterpolation) {
    SunCache cache{};
    const TimePoint start = Utc("2026-12-24T20:00:00Z");
    double worst = 0.0;
    for (int k = 0; k <= 3 * 3600; k += 97) {
        const TimePoint t = AddSeconds(start, k);
        double direct[3], hourly[3];
        SunPositionTeme(t, direct);
        SunPositionTemeHourly(t, cache, hourly);
        double d[3] = {hourly[0] - direct[0], hourly[1] - direct[1], hourly[2] - direct[2]};
        worst = std::max(worst, Norm(d) / Norm(direct));
        SunCache fresh{};
        double again[3];
        SunPositionTemeHourly(t, fresh, again);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(again[i], hourly[i]);
    }
    EXPECT_LT(worst, 0.2 / 206265.0);
    EXPECT_GT(worst, 0.0);
}

// The line of sight to the Sun against the WGS-84 ellipsoid, from positions
// placed by hand: the Sun far along +x.
TEST(RadioSun, ShadowOfTheEllipsoid) {
    const double sun[3] = {1.496e8, 0.0, 0.0};
    struct Case {
        double x, y, z;
        bool sunlit;
    } cases[] = {
        {7000.0, 0.0, 0.0, true},       // on the day side
        {-7000.0, 0.0, 0.0, false},     // straight behind the Earth
        {0.0, 7000.0, 0.0, true},       // above the terminator
        {-7000.0, 6370.0, 0.0, false},  // inside the shadow at the equator
        {-7000.0, 6390.0, 0.0, true},   // outside it
        // Over the pole the ellipsoid is 21.4 km lower than at the equator:
        // a sphere of the equatorial radius would shadow these.
        {-7000.0, 0.0, 6360.0, true},
        {-7000.0, 0.0, 6350.0, false},
        {-42164.0, 0.0, 6360.0, true},
        {3000.0, 0.0, 0.0, false},      // inside the Earth
    };
    for (const Case& c : cases) {
        const double p[3] = {c.x, c.y, c.z};
        EXPECT_EQ(SunlitFrom(p, sun), c.sunlit) << c.x << " " << c.y << " " << c.z;
    }
}

TEST(RadioSubpoint, GeodeticOnTheEllipsoid) {
    struct Case {
        double x, y, z, latitude, longitude, height;
    } cases[] = {
        {6378.137 + 500.0, 0.0, 0.0, 0.0, 0.0, 500.0},
        {0.0, -(6378.137 + 35786.0), 0.0, 0.0, -90.0, 35786.0},
        {0.0, 0.0, 6356.752314245 + 800.0, 90.0, 0.0, 800.0},
        {-7000.0, 0.0, 0.0, 0.0, 180.0, 7000.0 - 6378.137},
    };
    for (const Case& c : cases) {
        const double p[3] = {c.x, c.y, c.z};
        double latitude = 0.0, longitude = 0.0, height = 0.0;
        GeodeticPoint(p, latitude, longitude, height);
        EXPECT_NEAR(latitude, c.latitude, 1e-9);
        if (std::fabs(c.latitude) < 90.0) {
            EXPECT_NEAR(std::fabs(longitude), std::fabs(c.longitude), 1e-9);
        }
        EXPECT_NEAR(height, c.height, 1e-6);
    }
}

// One instant of CBERS 2 seen from 52 N, 4.5 E: the values agree with the
// look angles and with the satellite's own position.
TEST(RadioView, AgreesWithTheLookAngles) {
    const std::string line1 = "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836";
    const std::string line2 = "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550";
    TleRecord record;
    std::string error;
    ASSERT_TRUE(ParseTle({"cbers", 1, line1, line2}, TleReadOptions{}, record, error)) << error;
    TleSatellite satellite;
    ASSERT_EQ(TleSatelliteInit(record, satellite), Sgp4Error::None);
    GroundSite site{};
    MakeSite(52.0, 4.5, 10.0, site);
    const TimePoint t = Utc("2006-06-26T11:05:16Z");  // culmination of a pass
    RadioRequest request;
    request.doppler = true;
    request.frequency_hz = 2.2e9;
    request.subpoint = true;
    request.sunlight = true;
    RadioView view{};
    RadioSampling sampling{request};
    ASSERT_EQ(TleRadioAt(satellite, site, t, sampling, view), Sgp4Error::None);
    Topocentric look{};
    ASSERT_EQ(TleLookAt(satellite, site, t, look), Sgp4Error::None);
    EXPECT_DOUBLE_EQ(view.doppler_hz, DopplerShift(2.2e9, look.range_rate));
    EXPECT_LT(std::fabs(view.doppler_hz), 2.2e9 * 1.0 / SPEED_OF_LIGHT_KM_S);  // near the top
    EXPECT_NEAR(view.subpoint_height, 780.0, 30.0);
    // 56 deg above the horizon at about 920 km: a few degrees from the site.
    EXPECT_NEAR(view.subpoint_latitude, 52.0, 8.0);
    EXPECT_NEAR(view.subpoint_longitude, 4.5, 12.0);
    // Midsummer noon in Europe: a sunlit satellite over a bright site.
    EXPECT_TRUE(view.sunlit);
    EXPECT_GT(view.sun_elevation, 50.0);
    EXPECT_FALSE(view.site_dark);
    // Only what is asked for is filled.
    RadioRequest none;
    RadioView empty{};
    RadioSampling nothing{none};
    ASSERT_EQ(TleRadioAt(satellite, site, t, nothing, empty), Sgp4Error::None);
    EXPECT_EQ(empty.doppler_hz, 0.0);
    EXPECT_EQ(empty.subpoint_height, 0.0);
    EXPECT_FALSE(empty.sunlit);
}
