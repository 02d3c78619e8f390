// UTC instants, the WGS-84 site, the turn to the Earth-fixed frame and the
// look angles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <erfa.h>

#include "tracking/tle_file.h"
#include "tracking/earth.h"
#include "tracking/tle_source.h"
#include "tracking/utc_time.h"

namespace {

// A text that does not parse is recorded as a failure with its reason, and the test then goes on
// with the zeroed instant.
TimePoint Utc(const char* text) {
    TimePoint t{};
    std::string error;
    EXPECT_TRUE(ParseUtc(text, t, error)) << text << ": " << error;
    return t;
}

TEST(UtcTime, ReadsAndWritesTheIsoForms) {
    EXPECT_EQ(FormatUtc(Utc("2026-12-24T20:00:00Z"), 0), "2026-12-24T20:00:00Z");
    EXPECT_EQ(FormatUtc(Utc("2026-12-24T20:14:03.125Z"), 3), "2026-12-24T20:14:03.125Z");
    // Rounded to the nearest millisecond, carrying into the minute and the year.
    EXPECT_EQ(FormatUtc(Utc("2026-12-31T23:59:59.9996Z"), 3), "2027-01-01T00:00:00.000Z");
    // 843.125 s is 14 minutes and 3.125 s. The sum passes through a fraction of a day, so this
    // also checks that no millisecond is lost on the way.
    EXPECT_EQ(FormatUtc(AddSeconds(Utc("2026-12-24T20:00:00Z"), 843.125), 3),
              "2026-12-24T20:14:03.125Z");
}

// UT1 from the day's one offset agrees with the round trip through ERFA's
// UTC; a day ending in a leap second and a day of 1968 (UTC at another rate)
// are not taken as days of one offset.
TEST(UtcTime, Ut1OfADayAgreesWithTheRoundTrip) {
    struct Case {
        const char* start;
        bool one_offset;
    };
    const Case cases[] = {{"2026-06-26T00:00:00Z", true},
                          {"2016-12-31T00:00:00Z", false},
                          {"2017-01-01T00:00:00Z", true},
                          {"1968-03-01T00:00:00Z", false}};
    for (const Case& c : cases) {
        Ut1Day day{};
        for (double s = 0.0; s <= 86400.0; s += 997.3) {
            const TimePoint t = AddSeconds(Utc(c.start), s);
            double a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
            Ut1JulianDate(t, a1, a2);
            Ut1JulianDate(day, t, b1, b2);
            EXPECT_NEAR((b1 - a1) + (b2 - a2), 0.0, 1e-15) << c.start << " + " << s << " s";
        }
        Ut1Day first{};
        double u1 = 0.0, u2 = 0.0;
        Ut1JulianDate(first, AddSeconds(Utc(c.start), 3600.0), u1, u2);
        EXPECT_EQ(first.known, c.one_offset) << c.start;
    }
}

// 2016-12-31 ends in a second 60, so 23:59:59 lies one second before the leap second and two
// seconds before the new year.
TEST(UtcTime, CountsTheLeapSecondOfTheTable) {
    const TimePoint before = Utc("2016-12-31T23:59:59Z");
    const TimePoint leap = Utc("2016-12-31T23:59:60Z");
    const TimePoint after = Utc("2017-01-01T00:00:00Z");
    EXPECT_NEAR(SecondsBetween(before, leap), 1.0, 1e-6);
    EXPECT_NEAR(SecondsBetween(before, after), 2.0, 1e-6);
    // The leap second must be written as second 60 and not as midnight of the next day.
    EXPECT_EQ(FormatUtc(leap, 0), "2016-12-31T23:59:60Z");
    // An ordinary day keeps its 86400 s, so the extra second above comes from the table and not
    // from the arithmetic.
    EXPECT_NEAR(SecondsBetween(Utc("2026-12-24T00:00:00Z"), Utc("2026-12-25T00:00:00Z")), 86400.0, 1e-6);
}

// The days that end in a leap second, 1972-2016.
constexpr const char* LEAP_SECOND_DAYS[] = {
    "1972-06-30", "1972-12-31", "1973-12-31", "1974-12-31", "1975-12-31", "1976-12-31",
    "1977-12-31", "1978-12-31", "1979-12-31", "1981-06-30", "1982-06-30", "1983-06-30",
    "1985-06-30", "1987-12-31", "1989-12-31", "1990-12-31", "1992-06-30", "1993-06-30",
    "1994-06-30", "1995-12-31", "1997-06-30", "1998-12-31", "2005-12-31", "2008-12-31",
    "2012-06-30", "2015-06-30", "2016-12-31"};

// Julian date of 0h of a date "YYYY-MM-DD", from ERFA's calendar.
double DayStart(const std::string& date) {
    double mjd0 = 0.0, mjd = 0.0;
    EXPECT_EQ(eraCal2jd(std::stoi(date.substr(0, 4)), std::stoi(date.substr(5, 2)),
                        std::stoi(date.substr(8, 2)), &mjd0, &mjd),
              0)
        << date;
    return mjd0 + mjd;
}

std::string NextDay(const std::string& date) {
    return date.substr(5, 2) == "12" ? std::to_string(std::stoi(date.substr(0, 4)) + 1) + "-01-01"
                                     : date.substr(0, 4) + "-07-01";
}

// A satellite whose epoch is day + fraction (Julian date of 0h, fraction of
// 86,400 s), as the element-set reader gives it.
TleSatellite WithEpoch(double day, double fraction) {
    TleSatellite sat{};
    sat.record.epoch_jd_day = day;
    sat.record.epoch_jd_fraction = fraction;
    sat.epoch = FromDayCount(UtcDayCount{day, fraction});
    return sat;
}

// The element sets' time since epoch is the difference of UTC dates with
// days of 86,400 s: no leap second counted, and an epoch fraction on a
// leap-second day is a fraction of 86,400 s. The rows stay on true UTC.
TEST(ElementSetTime, LeapSecondsAreNotCountedSinceTheEpoch) {
    for (const char* leap_day : LEAP_SECOND_DAYS) {
        const std::string day = leap_day, next = NextDay(day);
        // Epoch at noon of the leap-second day.
        const TleSatellite noon = WithEpoch(DayStart(day), 0.5);
        EXPECT_EQ(FormatUtc(noon.epoch, 6), day + "T12:00:00.000000Z");
        EXPECT_NEAR(MinutesFromEpoch(noon, Utc((day + "T23:59:59Z").c_str())), 720.0 - 1.0 / 60.0, 1e-9)
            << day;
        // The leap second itself counts as the next day's first second.
        EXPECT_NEAR(MinutesFromEpoch(noon, Utc((day + "T23:59:60.5Z").c_str())), 720.0 + 0.5 / 60.0,
                    1e-9)
            << day;
        EXPECT_NEAR(MinutesFromEpoch(noon, Utc((next + "T00:00:00Z").c_str())), 720.0, 1e-9) << day;
        EXPECT_NEAR(MinutesFromEpoch(noon, Utc((next + "T06:00:00.25Z").c_str())),
                    1080.0 + 0.25 / 60.0, 1e-9)
            << day;
        // The true time between the epoch and the next midnight has the leap second.
        EXPECT_NEAR(SecondsBetween(noon.epoch, Utc((next + "T00:00:00Z").c_str())), 43201.0, 1e-6);
        // An epoch two days before: whole days after the leap second.
        const TleSatellite before = WithEpoch(DayStart(day) - 2.0, 0.3125);
        EXPECT_NEAR(MinutesFromEpoch(before, Utc((next + "T07:30:00Z").c_str())),
                    3.0 * 1440.0, 1e-9)
            << day;
        EXPECT_NEAR(MinutesFromEpoch(before, Utc((day + "T07:30:00Z").c_str())), 2.0 * 1440.0, 1e-9)
            << day;
    }
}

// Before 1972 the UTC second was not the SI second and TAI - UTC stepped by
// fractions of a second: the count is still of UTC dates and seconds.
TEST(ElementSetTime, UtcOfTheSixtiesIsCountedInItsOwnSeconds) {
    const TleSatellite sat = WithEpoch(DayStart("1968-01-16"), 0.25);
    EXPECT_EQ(FormatUtc(sat.epoch, 6), "1968-01-16T06:00:00.000000Z");
    // 1968-02-01 0h: TAI - UTC stepped by -0.1 s.
    EXPECT_NEAR(MinutesFromEpoch(sat, Utc("1968-02-01T00:00:00Z")), 15.75 * 1440.0, 1e-9);
    EXPECT_NEAR(MinutesFromEpoch(sat, Utc("1968-01-31T23:40:00Z")), 15.75 * 1440.0 - 20.0, 1e-9);
    EXPECT_NEAR(MinutesFromEpoch(sat, Utc("1965-07-25T00:00:00Z")),
                (DayStart("1965-07-25") - DayStart("1968-01-16") - 0.25) * 1440.0, 1e-9);
    // A time of that day prints as it was read.
    EXPECT_EQ(FormatUtc(Utc("1968-01-31T23:40:00Z"), 3), "1968-01-31T23:40:00.000Z");
    EXPECT_EQ(FormatUtc(Utc("1968-01-31T23:59:59.8Z"), 3), "1968-01-31T23:59:59.800Z");
}

// From 1972 the day count and UT1 are worked out from TAI and the whole
// seconds of TAI - UTC; they must be what ERFA's UTC gives, around every leap
// second and at the turn of 1972.
TEST(ElementSetTime, QuickCountsAgreeWithErfasUtcAroundEveryLeapSecond) {
    std::vector<std::string> midnights = {"1972-01-01", "1971-12-31", "2006-06-26"};
    for (const char* day : LEAP_SECOND_DAYS) midnights.push_back(NextDay(day));
    const double offsets[] = {-86399.5, -3600.0, -38.0, -37.0, -36.5, -11.0, -10.0, -1.5, -1.0,
                              -0.5,     -1e-6,   0.0,   1e-6,  0.5,   1.0,   9.5,   10.0, 36.0,
                              36.9,     37.0,    37.5,  3600.0};
    for (const std::string& midnight : midnights)
        for (double offset : offsets) {
            const TimePoint t = AddSeconds(Utc((midnight + "T00:00:00Z").c_str()), offset);
            double u1 = 0.0, u2 = 0.0;
            ASSERT_GE(eraTaiutc(t.tai1, t.tai2, &u1, &u2), 0);
            int y = 0, m = 0, d = 0, y2 = 0, m2 = 0, d2 = 0;
            double fd = 0.0, w = 0.0, dat0 = 0.0, dat12 = 0.0, dat24 = 0.0;
            ASSERT_EQ(eraJd2cal(u1, u2, &y, &m, &d, &fd), 0);
            const double day0 = DayStart(std::to_string(y) + (m < 10 ? "-0" : "-") +
                                         std::to_string(m) + (d < 10 ? "-0" : "-") + std::to_string(d));
            ASSERT_EQ(eraJd2cal(day0 + 1.0, 0.0, &y2, &m2, &d2, &w), 0);
            eraDat(y, m, d, 0.0, &dat0);
            eraDat(y, m, d, 0.5, &dat12);
            eraDat(y2, m2, d2, 0.0, &dat24);
            const double step = dat24 - (2.0 * dat12 - dat0);
            const UtcDayCount count = DayCountOf(t);
            const std::string where = midnight + " " + std::to_string(offset) + " s";
            EXPECT_EQ(count.day, day0) << where;
            EXPECT_NEAR(count.fraction, fd * (86400.0 + step) / 86400.0, 1e-14) << where;
            double a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
            Ut1JulianDate(t, a1, a2);
            ASSERT_GE(eraUtcut1(u1, u2, 0.0, &b1, &b2), 0);
            EXPECT_NEAR(((a1 - b1) + (a2 - b2)) * 86400.0, 0.0, 1e-8) << where;
        }
}

TEST(ElementSetTime, DayCountRoundTrips) {
    for (const char* text : {"2016-12-31T23:59:60.250Z", "2016-12-31T12:00:00Z",
                             "2006-06-26T18:52:04.080Z", "1968-01-31T23:40:00Z"}) {
        const TimePoint t = Utc(text);
        const UtcDayCount count = DayCountOf(t);
        EXPECT_NEAR(SecondsBetween(t, FromDayCount(count)), 0.0, 1e-6) << text;
    }
    EXPECT_NEAR(DayCountOf(Utc("2016-12-31T23:59:60.250Z")).fraction, 86400.25 / 86400.0, 1e-12);
}

TEST(UtcTime, RefusesWhatIsNotAUtcTime) {
    const char* bad[] = {
        "2026-12-24 20:00:00Z",    // blank for T
        "2026-12-24T20:00:00",     // no Z
        "2026-12-24T20:00Z",       // no seconds
        "2026-02-29T00:00:00Z",    // not a leap year
        "2026-13-01T00:00:00Z",    // month
        "2026-12-24T24:00:00Z",    // hour
        "2026-12-24T20:60:00Z",    // minute
        "2026-12-24T23:59:60Z",    // no leap second that day
        "2026-12-24T20:00:00.Z",   // point without digits
        "2026-12-24T20:00:00.5xZ",
        "1950-01-01T00:00:00Z",    // before the leap-second table
        "tomorrow",
        "",
    };
    for (const char* text : bad) {
        TimePoint t{};
        std::string error;
        EXPECT_FALSE(ParseUtc(text, t, error)) << text;
        // ParseUtc refuses a text at several places with different wording, and each message must
        // quote the refused text.
        EXPECT_NE(error.find(std::string("'") + text + "'"), std::string::npos) << error;
    }
}

TEST(GroundSite, LiesOnTheWgs84Ellipsoid) {
    GroundSite s{};
    MakeSite(0.0, 0.0, 0.0, s);
    // On the equator at longitude 0 the site lies on the x axis, at the equatorial radius of the
    // ellipsoid.
    EXPECT_NEAR(s.position[0], 6378.137, 1e-9);
    EXPECT_NEAR(s.position[1], 0.0, 1e-9);
    MakeSite(90.0, 0.0, 0.0, s);
    // At the pole the distance along z is the polar radius, some 21 km shorter, so a spherical
    // Earth would fail here.
    EXPECT_NEAR(s.position[2], 6356.752314245, 1e-6);
    MakeSite(0.0, 90.0, 1000.0, s);
    // At longitude 90 the site lies on the y axis, where up is along y too. The height of 1000 m
    // therefore adds exactly 1 km to the radius.
    EXPECT_NEAR(s.position[1], 6379.137, 1e-9);
    // Local axes: east, north and up are orthonormal.
    MakeSite(52.0, 4.5, 10.0, s);
    const double* axes[3] = {s.east, s.north, s.up};
    // The nine dot products must give the identity matrix: 1 for an axis with itself and 0 for two
    // different axes.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            double dot = 0.0;
            for (int i = 0; i < 3; ++i) dot += axes[a][i] * axes[b][i];
            EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-15);
        }
}

TEST(GroundSite, ReadsLatitudeLongitudeHeight) {
    GroundSite s{};
    std::string error;
    EXPECT_TRUE(ParseSite("52.0,4.5,10", s, error)) << error;
    // Exact comparison is right here, because the site stores the parsed numbers unchanged.
    EXPECT_EQ(s.latitude, 52.0);
    EXPECT_EQ(s.longitude, 4.5);
    EXPECT_EQ(s.height, 10.0);
    const struct {
        const char* text;
        const char* message;
    } bad[] = {
        {"52.0,4.5", "is not LAT,LON,HEIGHT_M"},
        {"52.0,4.5,10,3", "is not LAT,LON,HEIGHT_M"},
        {"52.0,,10", "is not LAT,LON,HEIGHT_M"},
        {"north,4.5,10", "is not LAT,LON,HEIGHT_M"},
        {"91,4.5,10", "latitude 91 is outside -90 .. 90 degrees"},
        {"52,-181,10", "longitude -181 is outside -180 .. 360 degrees"},
        {"52,4.5,200000", "height 200000 is outside -1000 .. 100000 m"},
        {"52,4.5,nan", "is not LAT,LON,HEIGHT_M"},
    };
    for (const auto& c : bad) {
        EXPECT_FALSE(ParseSite(c.text, s, error)) << c.text;
        // The message is searched for a part only, since the layout errors also quote the whole
        // text in front of it.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
    }
}

// Each satellite is placed by offsets along the site's own axes, so the expected angles follow
// from the offsets alone. For example 100 km east, 100 km north and 141.42 km up has a horizontal
// distance of 141.42 km, which gives 45 degrees both ways. The last case lies just west of north
// and below the horizon, so its azimuth must wrap to 359.94 instead of being negative.
TEST(LookAngles, AzimuthClockwiseFromNorthAndElevationAboveTheHorizon) {
    GroundSite s{};
    MakeSite(52.0, 4.5, 0.0, s);
    const struct {
        double east, north, up;
        double azimuth, elevation;
    } cases[] = {
        {0.0, 100.0, 0.0, 0.0, 0.0},   {100.0, 0.0, 0.0, 90.0, 0.0},
        {0.0, -100.0, 0.0, 180.0, 0.0}, {-100.0, 0.0, 0.0, 270.0, 0.0},
        {0.0, 0.0, 500.0, 0.0, 90.0},  {100.0, 100.0, 141.4213562373095, 45.0, 45.0},
        {-1.0, 1000.0, -10.0, 359.9427042396, -0.5729384112},
    };
    for (const auto& c : cases) {
        EarthFixedState sat{};
        for (int i = 0; i < 3; ++i) {
            sat.position[i] = s.position[i] + c.east * s.east[i] + c.north * s.north[i] + c.up * s.up[i];
            sat.velocity[i] = s.up[i];  // climbing at 1 km/s
        }
        Topocentric look{};
        LookFromSite(s, sat, look);
        // Overhead, the east and north parts are rounding noise, so their angle means nothing.
        if (c.elevation < 90.0) {  // straight up has no azimuth
            EXPECT_NEAR(look.azimuth, c.azimuth, 1e-7) << c.east << "," << c.north << "," << c.up;
        }
        EXPECT_NEAR(look.elevation, c.elevation, 1e-7) << c.east << "," << c.north << "," << c.up;
        const double range = std::sqrt(c.east * c.east + c.north * c.north + c.up * c.up);
        EXPECT_NEAR(look.range, range, 1e-9);
        // The velocity points along up with size 1, so its part along the line of sight is up
        // divided by range: 1 for the satellite overhead and negative for the one below the
        // horizon.
        EXPECT_NEAR(look.range_rate, c.up / range, 1e-12);
    }
}

// One moment of a low pass against Skyfield (python3-skyfield 1.45, its
// timescale set to UT1 = UTC, wgs84.latlon(52.0, 4.5, elevation_m=10)).
TEST(LookAngles, AgreeWithAnIndependentImplementation) {
    std::vector<TleRecord> sets;
    std::string error;
    ASSERT_TRUE(ParseTle({"set", 1, "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
                          "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550"},
                         TleReadOptions{}, sets.emplace_back(), error))
        << error;
    TleSatellite sat;
    ASSERT_EQ(TleSatelliteInit(sets[0], sat), Sgp4Error::None);
    GroundSite site{};
    MakeSite(52.0, 4.5, 10.0, site);
    Topocentric look{};
    ASSERT_EQ(TleLookAt(sat, site, Utc("2006-06-26T11:05:16Z"), look), Sgp4Error::None);
    EXPECT_NEAR(look.elevation, 55.8729666182229, 1e-6);
    EXPECT_NEAR(look.azimuth, 291.7331550025895, 1e-6);
    EXPECT_NEAR(look.range, 921.7345224400665, 1e-5);
    EXPECT_NEAR(look.range_rate, -0.020309911689727726, 1e-6);
}

// The propagator's velocity is not the exact derivative of its position
// (it leaves out the rates of the long-periodic and resonance terms: about
// 1e-4 km/s on a Molniya orbit), so the range rate follows the range to
// 1e-3 km/s; leaving out the Earth's turn would miss by kilometres a second.
TEST(LookAngles, RangeRateIsTheRateOfTheRange) {
    std::vector<TleRecord> sets;
    std::string error;
    TleRecord rec;
    ASSERT_TRUE(ParseTle({"set", 1, "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813",
                          "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656"},
                         TleReadOptions{}, rec, error))
        << error;
    TleSatellite sat;
    ASSERT_EQ(TleSatelliteInit(rec, sat), Sgp4Error::None);
    GroundSite site{};
    MakeSite(-33.9, 151.2, 50.0, site);
    for (double hours : {0.5, 3.0, 7.25, 20.0}) {
        const TimePoint t = AddSeconds(Utc("2006-06-25T00:00:00Z"), hours * 3600.0);
        Topocentric a{}, b{}, m{};
        ASSERT_EQ(TleLookAt(sat, site, AddSeconds(t, -0.5), a), Sgp4Error::None);
        ASSERT_EQ(TleLookAt(sat, site, AddSeconds(t, 0.5), b), Sgp4Error::None);
        ASSERT_EQ(TleLookAt(sat, site, t, m), Sgp4Error::None);
        EXPECT_NEAR(m.range_rate, b.range - a.range, 1e-3) << hours << " h";
    }
}

// A propagator kept for a line of work carries its resonance integrator on
// from the point it reached; its looks are bit for bit those of a fresh copy
// of the model at every call, forward, backward, across the epoch and far
// from it, for a half-day (Molniya) and a one-day (geostationary) resonance
// and for a low orbit.
TEST(TlePropagator, GivesTheBitsOfAFreshModelAtEveryCall) {
    struct Case {
        const char* line1;
        const char* line2;
    };
    const Case cases[] = {
        {"1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813",
         "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656"},
        {"1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600",
         "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119"},
        {"1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
         "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550"},
    };
    // Hours from the epoch: onwards in small and large steps, back, across.
    const double hours[] = {0.0, 0.01, 3.0, 11.9, 12.0, 12.1, 30.0, 29.0, 29.5, 400.0, 2000.0,
                            2000.001, 1999.0, -5.0, -50.0, -49.0, 6.0, -300.0, 9000.0};
    GroundSite site{};
    MakeSite(-33.9, 151.2, 50.0, site);
    for (const Case& c : cases) {
        TleRecord rec;
        std::string error;
        ASSERT_TRUE(ParseTle({"set", 1, c.line1, c.line2}, TleReadOptions{}, rec, error)) << error;
        TleSatellite sat;
        ASSERT_EQ(TleSatelliteInit(rec, sat), Sgp4Error::None);
        TlePropagator kept = TlePropagatorFor(sat);
        for (const double h : hours) {
            const TimePoint t = AddSeconds(sat.epoch, h * 3600.0);
            Topocentric fresh{}, carried{};
            const Sgp4Error e1 = TleLookAt(sat, site, t, fresh);
            const Sgp4Error e2 = TleLookAt(kept, site, t, carried);
            ASSERT_EQ(e1, e2) << c.line1 << " at " << h << " h";
            if (e1 != Sgp4Error::None) continue;
            EXPECT_EQ(fresh.azimuth, carried.azimuth) << c.line1 << " at " << h << " h";
            EXPECT_EQ(fresh.elevation, carried.elevation) << c.line1 << " at " << h << " h";
            EXPECT_EQ(fresh.range, carried.range) << c.line1 << " at " << h << " h";
            EXPECT_EQ(fresh.range_rate, carried.range_rate) << c.line1 << " at " << h << " h";
        }
    }
}

TEST(PropagatorFailure, FoundToTheSecondInsideTheWindow) {
    // The verification set's decaying SL-14 stage fails between 420 and 440
    // minutes after its epoch.
    TleRecord rec;
    std::string error;
    TleReadOptions options;
    ASSERT_TRUE(ParseTle({"set", 1, "1 29141U 85108AA  06170.26783845  .99999999  00000-0  13519-0 0   718",
                          "2 29141  82.4288 273.4882 0015848 277.2124  83.9133 15.93343074  6828"},
                         options, rec, error))
        << error;
    TleSatellite sat;
    ASSERT_EQ(TleSatelliteInit(rec, sat), Sgp4Error::None);
    const PropagatorFailure failure =
        FirstPropagatorFailure(sat, sat.epoch, AddSeconds(sat.epoch, 86400.0), 60.0);
    ASSERT_TRUE(failure.failed);
    EXPECT_EQ(failure.error, Sgp4Error::Decayed);
    const double minutes = MinutesFromEpoch(sat, failure.when);
    EXPECT_GT(minutes, 420.0);
    EXPECT_LT(minutes, 440.0);
    Sgp4Model m = sat.model;
    Sgp4State st{};
    EXPECT_NE(Sgp4Propagate(m, minutes, st), Sgp4Error::None);
    EXPECT_EQ(Sgp4Propagate(m, minutes - 1.0 / 60.0, st), Sgp4Error::None);
    EXPECT_FALSE(FirstPropagatorFailure(sat, sat.epoch, AddSeconds(sat.epoch, 3600.0), 60.0).failed);
}

// The day count kept per UTC day is DayCountOf's to the bit: through
// ordinary days, a day that ends in a leap second, the days of 1968 (UTC at
// another rate) and instants a hair either side of midnight.
TEST(UtcTime, DayCountOfADayIsTheCountToTheBit) {
    const char* starts[] = {"2026-06-26T00:00:00Z", "2016-12-31T00:00:00Z", "2017-01-01T00:00:00Z",
                            "1968-03-01T00:00:00Z", "1972-06-30T00:00:00Z"};
    for (const char* start : starts) {
        Ut1Day day{};
        const TimePoint t0 = Utc(start);
        std::vector<double> offsets;
        for (double s = 0.0; s <= 2.0 * 86401.0; s += 61.7) offsets.push_back(s);
        for (const double edge : {86400.0, 86401.0})
            for (const double d : {-2e-3, -1e-3, -1e-6, 0.0, 1e-6, 1e-3, 2e-3}) offsets.push_back(edge + d);
        for (const double s : offsets) {
            const TimePoint t = AddSeconds(t0, s);
            const UtcDayCount a = DayCountOf(t), b = DayCountOf(day, t);
            EXPECT_EQ(a.day, b.day) << start << " + " << s << " s";
            EXPECT_EQ(a.fraction, b.fraction) << start << " + " << s << " s";
        }
    }
}

// The quick labels of a window's instants are FormatUtc's: windows from
// whole and broken milliseconds, over midnight, the end of a year, a day
// that ends in a leap second (which takes FormatUtc throughout), 1968, and
// steps on and off the millisecond.
TEST(UtcTime, LabelsOfAWindowAreFormatUtcs) {
    struct Case {
        const char* from;
        double span, step;
        bool quick;  // the quick form applies
    };
    const Case cases[] = {{"2026-06-26T00:00:00Z", 86400.0, 1.0, true},
                          {"2026-12-31T23:59:58.250Z", 7.0, 0.125, true},
                          {"2026-06-26T23:59:59.999Z", 3.0, 0.0005, true},
                          {"2026-06-26T10:00:00.0004Z", 100.0, 1.0, false},
                          {"2016-12-31T23:59:00Z", 120.0, 0.25, false},
                          {"2016-06-30T00:00:00Z", 86400.0 * 3, 997.0, true},
                          {"1968-03-01T00:00:00Z", 3600.0, 10.0, false},
                          {"2026-06-26T00:00:00Z", 600.0, 0.1, true},
                          {"2026-06-26T00:00:00Z", 600.0, 1.0 / 3.0, true},
                          {"2026-06-26T00:00:00Z", 2.0, 0.0004999, true},
                          {"2026-06-26T12:00:00Z", 86400.0 * 2, 12345.6789012, true}};
    for (const Case& c : cases) {
        const TimePoint from = Utc(c.from), to = AddSeconds(from, c.span);
        const UtcLabels labels = UtcLabelsFor(from, to);
        EXPECT_EQ(labels.whole_ms, c.quick) << c.from;
        for (long n = 0;; ++n) {
            double s = n * c.step;
            if (s > c.span) s = c.span;
            ASSERT_EQ(UtcLabel(labels, s), FormatUtc(AddSeconds(from, s), 3)) << c.from << " + " << s;
            if (s >= c.span) break;
        }
    }
    // Times of no step at all, as pass events have them: random ones over two
    // days, and ones a hair either side of half-milliseconds.
    const TimePoint from = Utc("2026-06-26T00:00:00Z"), to = AddSeconds(from, 2.0 * 86400.0);
    const UtcLabels labels = UtcLabelsFor(from, to);
    ASSERT_TRUE(labels.whole_ms);
    unsigned long long seed = 20;
    for (int n = 0; n < 200000; ++n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        double s = static_cast<double>(seed >> 11) / 9007199254740992.0 * 2.0 * 86400.0;
        if (n % 4 == 1) s = std::floor(s * 1000.0) / 1000.0 + 0.0005 + (n % 8 - 4) * 2e-7;
        ASSERT_EQ(UtcLabel(labels, s), FormatUtc(AddSeconds(from, s), 3)) << s;
    }
}

TleSatellite Satellite(const char* line1, const char* line2) {
    TleRecord rec;
    std::string error;
    EXPECT_TRUE(ParseTle({"set", 1, line1, line2}, TleReadOptions{}, rec, error)) << error;
    TleSatellite sat;
    EXPECT_EQ(TleSatelliteInit(rec, sat), Sgp4Error::None);
    return sat;
}

// CBERS 2 (near-Earth, 100 min) and a Molniya (deep-space, 12 h) of the
// verification set.
const char* CBERS_1 = "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836";
const char* CBERS_2 = "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550";
const char* MOLNIYA_1 = "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813";
const char* MOLNIYA_2 = "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656";

TEST(EpochDistance, BoundByTheOrbitClass) {
    const TleSatellite low = Satellite(CBERS_1, CBERS_2);
    const TleSatellite high = Satellite(MOLNIYA_1, MOLNIYA_2);
    EXPECT_EQ(OrbitClassOf(low), TleOrbitClass::NearEarth);
    EXPECT_EQ(OrbitClassOf(high), TleOrbitClass::DeepSpace);
    EXPECT_EQ(EpochDistanceLimit(TleOrbitClass::NearEarth), 60.0 * 86400.0);
    EXPECT_EQ(EpochDistanceLimit(TleOrbitClass::DeepSpace), 180.0 * 86400.0);
}

TEST(EpochDistance, StatesFarFromEveryOrbitOfTheSetAreRefused) {
    const TleSatellite low = Satellite(CBERS_1, CBERS_2);
    const TleSatellite high = Satellite(MOLNIYA_1, MOLNIYA_2);
    // Every state over the bound's span around the epoch is plausible.
    for (const TleSatellite* sat : {&low, &high}) {
        const double limit = EpochDistanceLimit(OrbitClassOf(*sat));
        for (double s = -limit; s <= limit; s += limit / 50.0) {
            Sgp4Model m = sat->model;
            Sgp4State st{};
            ASSERT_EQ(Sgp4Propagate(m, s / 60.0, st), Sgp4Error::None) << s;
            EXPECT_TRUE(PlausibleState(*sat, st)) << s << " s from the epoch";
        }
    }
    // Thousands of years on, SGP4 gives a "position" of no orbit at all,
    // without an error of its own.
    Sgp4Model m = low.model;
    Sgp4State st{};
    const TimePoint far = Utc("9999-12-31T00:00:00Z");
    ASSERT_EQ(Sgp4Propagate(m, MinutesFromEpoch(low, far), st), Sgp4Error::None);
    EXPECT_FALSE(PlausibleState(low, st));
    Topocentric look{};
    GroundSite site{};
    std::string error;
    ASSERT_TRUE(ParseSite("52,4.5,10", site, error)) << error;
    EXPECT_EQ(TleLookAt(low, site, far, look), Sgp4Error::Implausible);
    const PropagatorFailure failure = FirstPropagatorFailure(low, AddSeconds(far, -86400.0), far, 600.0);
    ASSERT_TRUE(failure.failed);
    EXPECT_EQ(failure.error, Sgp4Error::Implausible);
    // Made-up states: twice the apogee away, and the right radius with
    // escape speed.
    const double a = low.model.ao * wgs72::RADIUS;
    const Sgp4State out = {{2.1 * a, 0.0, 0.0}, {0.0, 1.0, 0.0}};
    EXPECT_FALSE(PlausibleState(low, out));
    const double escape = std::sqrt(2.0 * wgs72::MU / a);
    const Sgp4State fast = {{a, 0.0, 0.0}, {0.0, escape, 0.0}};
    EXPECT_FALSE(PlausibleState(low, fast));
    const Sgp4State circular = {{a, 0.0, 0.0}, {0.0, std::sqrt(wgs72::MU / a), 0.0}};
    EXPECT_TRUE(PlausibleState(low, circular));
}

// Where the bounds prove that a near-Earth set propagates through a span,
// it does: no failure and no implausible state at any minute of the span,
// for low sets, dragged and decaying ones, over spans up to the epoch
// distance limit. The proof is of use for an ordinary low set over days, and
// declines for the decaying stage and for deep-space sets.
TEST(PropagatorFailure, ProvedSpansPropagateEveryMinute) {
    const TleSatellite sets[] = {
        Satellite(CBERS_1, CBERS_2),
        Satellite("1 06251U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  3985",
                  "2 06251  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  6774"),
        Satellite("1 29141U 85108AA  06170.26783845  .99999999  00000-0  13519-0 0   718",
                  "2 29141  82.4288 273.4882 0015848 277.2124  83.9133 15.93343074  6828"),
        Satellite("1 28350U 04020A   06167.21788666  .16154492  76267-5  18678-3 0  8894",
                  "2 28350  64.9977 345.6130 0024870 260.7578  99.9590 16.47856722116490"),
        Satellite("1 22312U 93002D   06094.46235912  .99999999  81888-5  49949-3 0  3953",
                  "2 22312  62.1486  77.4698 0308723 267.9229  88.7392 15.95744531 98783"),
    };
    const double DAY = 1440.0;  // min
    const double spans[] = {60.0, DAY, 10.0 * DAY, 60.0 * DAY};
    int proved = 0;
    for (const TleSatellite& sat : sets) {
        for (const double span : spans) {
            for (const double start : {0.0, -span}) {
                if (!PropagatesThroughout(sat, start, start + span)) continue;
                ++proved;
                Sgp4Model m = sat.model;
                for (double t = start; t <= start + span; t += 1.0) {
                    Sgp4State st{};
                    ASSERT_EQ(Sgp4Propagate(m, t, st), Sgp4Error::None)
                        << sat.record.elements.catalogue_number << " at " << t << " min";
                    ASSERT_TRUE(PlausibleState(sat, st))
                        << sat.record.elements.catalogue_number << " at " << t << " min";
                }
            }
        }
    }
    EXPECT_GE(proved, 6);
    EXPECT_TRUE(PropagatesThroughout(sets[0], 0.0, DAY));
    EXPECT_TRUE(PropagatesThroughout(sets[0], 10.0 * DAY, 0.0));
    EXPECT_FALSE(PropagatesThroughout(sets[2], 0.0, DAY));  // decays after some 430 min
    EXPECT_FALSE(PropagatesThroughout(Satellite(MOLNIYA_1, MOLNIYA_2), 0.0, 60.0));
}

}  // namespace
