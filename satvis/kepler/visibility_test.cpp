// Visibility test and zone boundaries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kepler/geometry.h"
#include "kepler/reference_orbit_test.h"

namespace {

using namespace fixtures;
namespace ref = reference;

struct Zone {
    double entry, exit;
};

// Rising and setting times of the reference orbit over [start, end): a
// 1-second scan of the elevation against min_elevation, each crossing
// refined by bisection. A zone in progress at `start` gets its true entry.
std::vector<Zone> ReferenceZones(const OrbitElements& o, const AntennaSite& s, float min_el,
                                 double start, double end) {
    auto above = [&](double t) {
        return ref::Elevation(o, t, s.latitude, s.longitude, 0.0) >= min_el;
    };
    std::vector<Zone> zones;
    double t = start;
    if (above(t)) {
        double back = t;
        while (above(back)) back -= 1.0;
        zones.push_back({ref::Crossing(above, back, back + 1.0), 0.0});
    }
    for (; t < end || (!zones.empty() && zones.back().exit == 0.0); t += 1.0) {
        if (above(t) != above(t + 1.0)) {
            const double c = ref::Crossing(above, t, t + 1.0);
            if (!above(t)) {
                if (t + 1.0 >= end) break;
                zones.push_back({c, 0.0});
            } else {
                zones.back().exit = c;
            }
        }
    }
    return zones;
}

// The zone scan of the menu loop: coarse steps while not visible, the zone
// search when visible, continuing from the exit (stepping on while still
// visible, never backwards).
std::vector<Zone> ScanZones(const OrbitElements& o, const AntennaSite& s, const RunSettings& rs) {
    std::vector<Zone> zones;
    float t = rs.zone_start;
    while (t < rs.zone_end) {
        const float E = EccentricAnomaly(t, o);
        if (!IsVisible(t, E, o, ObserverAt(s, rs.min_elevation))) {
            t = t + rs.zone_step;
            continue;
        }
        ZoneBoundaries zone{0, 0};
        const float& entry = zone.entry_time;
        const float& exit = zone.exit_time;
        R2cadaDiagnostic diagnostic;
        const ZoneSearch search{t, rs.probe_step, rs.zone_tolerance,
                                ObserverAt(s, rs.min_elevation)};
        const ZoneSearchStatus status = R2CADA(search, o, zone, diagnostic);
        EXPECT_EQ(status, ZoneSearchStatus::Found) << "t=" << t;
        if (status != ZoneSearchStatus::Found) break;
        zones.push_back({entry, exit});
        if (exit > t) t = exit;
        while (t < rs.zone_end &&
               IsVisible(t, EccentricAnomaly(t, o), o, ObserverAt(s, rs.min_elevation)))
            t = t + rs.zone_step;
    }
    return zones;
}

RunSettings Settings(float start, float end, float step, float probe, float tolerance) {
    RunSettings rs{};
    rs.zone_start = start;
    rs.zone_end = end;
    rs.zone_step = step;
    rs.probe_step = probe;
    rs.zone_tolerance = tolerance;
    rs.min_elevation = Rad(5.0);
    return rs;
}

void ExpectSameZones(const std::vector<Zone>& found, const std::vector<Zone>& exact, double bound,
                     const char* name) {
    ASSERT_EQ(found.size(), exact.size()) << name;
    for (std::size_t k = 0; k < found.size(); ++k) {
        EXPECT_NEAR(found[k].entry, exact[k].entry, bound) << name << " zone " << k + 1;
        EXPECT_NEAR(found[k].exit, exact[k].exit, bound) << name << " zone " << k + 1;
    }
}

TEST(IsVisible, MatchesTheElevationOfTheReferenceOrbit) {
    const AntennaSite s = Site();
    for (const OrbitElements& o : {LowOrbit(), EllipticOrbit()}) {
        for (float min_deg : {0.0f, 5.0f, 30.0f}) {
            const float min_el = Rad(min_deg);
            for (float t = 0.0f; t < 86400.0f; t += 31.0f) {
                const float E = EccentricAnomaly(t, o);
                const double el = ref::Elevation(o, ref::TimeOfAnomaly(o, t, E), s.latitude,
                                                 s.longitude, 0.0);
                if (std::fabs(el - min_el) < 1e-5) continue;
                EXPECT_EQ(IsVisible(t, E, o, ObserverAt(s, min_el)), el > min_el)
                    << "t=" << t;
            }
        }
    }
}

TEST(IsVisible, UndecidableGivesFalse) {
    OrbitElements o = LowOrbit();
    const AntennaSite s = Site();
    EXPECT_FALSE(IsVisible(0.0f, NAN, o, ObserverAt(s, 0.0f)));
    EXPECT_FALSE(IsVisible(0.0f, 0.0f, o, ObserverAt(s, NAN)));
}

TEST(R2CADA, FindsEveryPassWithinTheTolerance) {
    // One day of the low orbit and two days of the elliptic one over a
    // mid-latitude antenna: the same zones as the reference, each boundary
    // within zone_tolerance of the elevation crossing, plus the float
    // resolution of the times (1/128 s at a day) and the float anomaly's
    // along-track rounding.
    const AntennaSite s = Site();
    struct Case {
        const char* name;
        OrbitElements orbit;
        RunSettings settings;
    };
    const Case cases[] = {
        {"low, tolerance 1 s", LowOrbit(), Settings(0, 86400, 60, 60, 1.0f)},
        {"low, tolerance 0.1 s", LowOrbit(), Settings(0, 86400, 30, 20, 0.1f)},
        {"elliptic, tolerance 2 s", EllipticOrbit(), Settings(0, 172800, 300, 300, 2.0f)},
    };
    for (const Case& c : cases) {
        const std::vector<Zone> found = ScanZones(c.orbit, s, c.settings);
        const std::vector<Zone> exact =
            ReferenceZones(c.orbit, s, c.settings.min_elevation, c.settings.zone_start, c.settings.zone_end);
        EXPECT_GE(exact.size(), 3u) << c.name;
        ExpectSameZones(found, exact, c.settings.zone_tolerance + 0.05, c.name);
    }
}

TEST(R2CADA, ZoneInProgressAtTheScanStartReportsItsTrueEntry) {
    const OrbitElements o = LowOrbit();
    const AntennaSite s = Site();
    const RunSettings all = Settings(0, 86400, 60, 60, 0.5f);
    const std::vector<Zone> exact = ReferenceZones(o, s, all.min_elevation, 0, 86400);
    ASSERT_GE(exact.size(), 2u);
    const float mid = static_cast<float>(std::round((exact[1].entry + exact[1].exit) / 2));
    const RunSettings late = Settings(mid, 86400, 60, 60, 0.5f);
    const std::vector<Zone> found = ScanZones(o, s, late);
    ASSERT_FALSE(found.empty());
    EXPECT_LT(found[0].entry, mid);
    EXPECT_NEAR(found[0].entry, exact[1].entry, 0.55);
    EXPECT_NEAR(found[0].exit, exact[1].exit, 0.55);
}

TEST(R2CADA, CoarseToleranceStopsAtTheFirstProbePointOutsideTheZone) {
    // A tolerance larger than any step accepts the first crossing: the
    // entry is the first invisible point before the anchor and the exit the
    // first invisible point after it, so both lie outside the zone by less
    // than one probe step (60 s here, about 0.06 rad of anomaly).
    const OrbitElements o = LowOrbit();
    const AntennaSite s = Site();
    const RunSettings rs = Settings(0, 86400, 60, 60, 1e6f);
    const std::vector<Zone> found = ScanZones(o, s, rs);
    const std::vector<Zone> exact = ReferenceZones(o, s, rs.min_elevation, 0, 86400);
    ASSERT_EQ(found.size(), exact.size());
    for (std::size_t k = 0; k < found.size(); ++k) {
        EXPECT_LT(found[k].entry, exact[k].entry);
        EXPECT_GT(found[k].entry, exact[k].entry - 61);
        EXPECT_GT(found[k].exit, exact[k].exit);
        EXPECT_LT(found[k].exit, exact[k].exit + 61);
        EXPECT_FALSE(IsVisible(found[k].entry, EccentricAnomaly(found[k].entry, o), o,
                               ObserverAt(s, rs.min_elevation)));
    }
}

TEST(R2CADA, NegativeProbeStepActsAsItsMagnitude) {
    const OrbitElements o = LowOrbit();
    const AntennaSite s = Site();
    const RunSettings plus = Settings(0, 86400, 60, 45, 1.0f);
    RunSettings minus = plus;
    minus.probe_step = -45;
    const std::vector<Zone> a = ScanZones(o, s, plus), b = ScanZones(o, s, minus);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].entry, b[k].entry);
        EXPECT_EQ(a[k].exit, b[k].exit);
    }
}

TEST(R2CADA, EndlessWalksEndWithAFailure) {
    const AntennaSite s = Site();
    const float min_el = Rad(5.0);
    ZoneBoundaries zone;
    R2cadaDiagnostic diagnostic;
    // probe step 0: no anomaly step at all
    const OrbitElements low = LowOrbit();
    const std::vector<Zone> exact = ReferenceZones(low, s, min_el, 0, 86400);
    ASSERT_FALSE(exact.empty());
    const float inside = static_cast<float>(std::round((exact[0].entry + exact[0].exit) / 2));
    ASSERT_TRUE(IsVisible(inside, EccentricAnomaly(inside, low), low, ObserverAt(s, min_el)));
    EXPECT_EQ(R2CADA({inside, 0.0f, 1.0f, ObserverAt(s, min_el)}, low, zone, diagnostic),
              ZoneSearchStatus::ZeroStep);
    // a stationary satellite in view never sets
    const float a = static_cast<float>(std::cbrt(static_cast<double>(EARTH_MU) /
                                                 (static_cast<double>(EARTH_RATE) * EARTH_RATE)));
    const OrbitElements stationary{s.longitude, 0.0f, 0.0f, 0.0f, 0.0f, a};
    ASSERT_TRUE(
        IsVisible(0.0f, EccentricAnomaly(0.0f, stationary), stationary, ObserverAt(s, min_el)));
    EXPECT_EQ(R2CADA({0.0f, 600.0f, 1.0f, ObserverAt(s, min_el)}, stationary, zone, diagnostic),
              ZoneSearchStatus::PassLimit);
}

// The diagnostic's CP866 text shown as UTF-8 (capital Cyrillic letters
// 0x80-0x9F, the rest ASCII).
std::string Utf8(const char* cp866) {
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(cp866); *p; ++p) {
        if (*p < 0x80) {
            out += static_cast<char>(*p);
        } else {
            EXPECT_LE(*p, 0x9F);
            const unsigned code = 0x410 + (*p - 0x80);
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

TEST(R2CADA, StartJudgedOutOfViewGivesTheDiagnosticTexts) {
    // The caller's time, one probe step earlier and one later all out of
    // view (here: the satellite is far below the horizon).
    const OrbitElements o = LowOrbit();
    const AntennaSite s = Site();
    const float t = 1000.0f, h = 60.0f, tol = 1.0f, min_el = Rad(5.0);
    ASSERT_FALSE(IsVisible(t, EccentricAnomaly(t, o), o, ObserverAt(s, min_el)));
    ZoneBoundaries zone{-1, -1};
    R2cadaDiagnostic d;
    std::memset(&d, 'x', sizeof d);
    ASSERT_EQ(R2CADA({t, h, tol, ObserverAt(s, min_el)}, o, zone, d),
              ZoneSearchStatus::DiagnosticStop);
    // values worked out in exact decimal arithmetic from the floats of 40,
    // 30, 65 deg and 55.75, 37.6, 5 deg in radians
    const char* expected[R2CADA_DIAGNOSTIC_LINES] = {
        "  ПРИ ОБРАЩЕНИИ К ПОДПРОГРАММЕ R2CADA БЫЛИ ЗАДАНЫ ПО     ПОРЯДКУ СЛЕДОВАНИЯ СЛЕДУЮЩИЕ "
        "ЗНАЧЕНИЯ ФАКТИЧЕСКИХ ПАРАМЕТРОВ",
        "            0.1000000E+04  0.6000000E+02  0.1000000E+01",
        "            0.6981317E+00  0.5235988E+00  0.1134464E+01  0.1000000E-02  0.0000000E+00  "
        "0.7171000E+04",
        "            0.9730211E+00  0.6562438E+00  0.8726647E-01",
        "  ПРИ ЭТИХ ЗНАЧЕНИЯХ ФАКТИЧЕСКИХ ПАРАМЕТРОВ ИСЗ НАХОДИТ- СЯ ВНЕ ЗОНЫ РАДИОВИДИМОСТИ НИП, СМ. "
        "ОПИСАНИЕ ПОДПРОГ. R2CADA",
        "Stop - Program terminated.",
    };
    for (int k = 0; k < R2CADA_DIAGNOSTIC_LINES; ++k) {
        ASSERT_TRUE(std::memchr(d.lines[k], '\0', R2CADA_DIAGNOSTIC_LINE_SIZE) != nullptr) << k;
        EXPECT_EQ(Utf8(d.lines[k]), expected[k]) << "line " << k + 1;
    }
}

TEST(R2CADA, EdgeOfAZoneFarFromPerigeeCanReachTheDiagnosticStop) {
    // Far from perigee the scan's solution (reduced mean anomaly) and the
    // search's own (unreduced, relative tolerance) differ by the float
    // resolution; at this float time, as the satellite sets, the scan sees
    // the satellite in view and the search does not, and a probe step below
    // the time's resolution gives no other start point.
    const OrbitElements o = LowOrbit();
    const AntennaSite s = Site();
    const float t = 273788.21875f, min_el = Rad(5.0);
    ASSERT_TRUE(IsVisible(t, EccentricAnomaly(t, o), o, ObserverAt(s, min_el)));
    ZoneBoundaries zone;
    const float& entry = zone.entry_time;
    const float& exit = zone.exit_time;
    R2cadaDiagnostic d;
    EXPECT_EQ(R2CADA({t, 0.001f, 1.0f, ObserverAt(s, min_el)}, o, zone, d),
              ZoneSearchStatus::DiagnosticStop);
    EXPECT_STREQ(d.lines[1], "            0.2737882E+06  0.1000000E-02  0.1000000E+01");
    // one probe step of a second is enough to start from a point in view
    EXPECT_EQ(R2CADA({t, 1.0f, 1.0f, ObserverAt(s, min_el)}, o, zone, d),
              ZoneSearchStatus::Found);
    EXPECT_LT(entry, t - 600.0f);  // the whole pass lies before
    EXPECT_NEAR(exit, t, 1.1f);
}

TEST(FormatExponentField, SevenDigitsRoundedHalfAwayFromZeroOnTheExactFloat) {
    struct Case {
        float x;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, "  0.0000000E+00"},
        {0.5f, "  0.5000000E+00"},
        {-1.5f, " -0.1500000E+01"},
        {12345665.0f, "  0.1234567E+08"},  // a tie: away from zero, not to even
        {16777215.0f, "  0.1677722E+08"},  // a tie
        {0.01f, "  0.1000000E-01"},        // 0.0099999997... carries into the exponent
        {1e-6f, "  0.1000000E-05"},
        {-123.456f, " -0.1234560E+03"},
        {6.2831855f, "  0.6283185E+01"},   // 6.28318548...
        {1.4e-45f, "  0.1401298E-44"},     // the smallest float
        {3.4028235e38f, "  0.3402823E+39"},
        {NAN, "            NaN"},
        {INFINITY, "            Inf"},
        {-INFINITY, "           -Inf"},
    };
    for (const Case& c : cases) {
        char field[16];
        FormatExponentField(c.x, field);
        EXPECT_STREQ(field, c.text) << c.x;
    }
}

}  // namespace
