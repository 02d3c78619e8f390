// The pass search on element sets cannot miss a pass: for every local
// maximum of the elevation that a dense scan finds over a day, a lowest
// elevation just the margin below it still gives a pass through it, for a
// low, a medium, a geosynchronous and two highly elliptical orbits and the
// set 16764 whose short pass the fixed-step scan missed; and no listed pass
// hides a dip of the margin below the lowest elevation.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tracking/tle_file.h"
#include "passes/look_angles.h"
#include "passes/passes.h"
#include "tracking/earth.h"
#include "tracking/tle_source.h"
#include "tracking/utc_time.h"

namespace {

struct Orbit {
    const char* name;
    const char* line1;
    const char* line2;
    double latitude, longitude, height_m;
    const char* from;
    double span;  // s
};

const Orbit ORBITS[] = {
    {"low (CBERS 2)", "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836",
     "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550", 52.0, 4.5, 10.0,
     "2006-06-26T00:00:00Z", 86400.0},
    {"medium (NAVSTAR 53)", "1 28129U 03058A   06175.57071136 -.00000104  00000-0  10000-3 0   459",
     "2 28129  54.7298 324.8098 0048506 266.2640  93.1663  2.00562768 18443", 52.0, 4.5, 10.0,
     "2006-06-24T00:00:00Z", 86400.0},
    {"geosynchronous (ITALSAT 2)",
     "1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600",
     "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119", -33.9, 151.2, 50.0,
     "2006-06-26T00:00:00Z", 86400.0},
    {"highly elliptical (MOLNIYA 2-14)",
     "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813",
     "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656", 52.0, 4.5, 10.0,
     "2006-06-25T00:00:00Z", 86400.0},
    {"highly elliptical, low perigee (ARIANE 42P+3 R/B)",
     "1 23599U 95029B   06171.76535463  .00085586  12891-6  12956-2 0  2905",
     "2 23599   6.9327   0.2849 5782022 274.4436  25.2425  4.47796565123555", 5.0, -52.0, 10.0,
     "2006-06-20T00:00:00Z", 86400.0},
    {"set 16764", "1 16764U 01814B   01290.62197708  .00001663  00000-0  15540-4 0  3315",
     "2 16764  51.6000 250.4755 0104884 313.1111 132.6684 11.94214921563044", 28.20966, 24.06968,
     359.2, "2001-10-16T21:29:55Z", 89844.0},
};

// One orbit seen from its site, with the window's start as time 0.
struct View {
    TleSatellite satellite;
    GroundSite site;
    TimePoint from;
};

void Prepare(const Orbit& o, View& v) {
    TleRecord record;
    std::string error;
    ASSERT_TRUE(ParseTle({"test", 1, o.line1, o.line2}, TleReadOptions{}, record, error)) << error;
    ASSERT_EQ(TleSatelliteInit(record, v.satellite), Sgp4Error::None);
    MakeSite(o.latitude, o.longitude, o.height_m, v.site);
    ASSERT_TRUE(ParseUtc(o.from, v.from, error)) << error;
}

double Elevation(const View& v, double t) {
    Topocentric look{};
    EXPECT_EQ(TleLookAt(v.satellite, v.site, AddSeconds(v.from, t), look), Sgp4Error::None);
    return look.elevation;
}

// The passes of the window with lowest elevation min_elevation, through the
// element-set commands' settings (scan step of a few hundred an orbit).
std::vector<Pass> Passes(const View& v, double span, double min_elevation, bool sampled = false,
                         bool every_sample = false) {
    Sgp4Error error = Sgp4Error::None;
    TlePropagator propagator = TlePropagatorFor(v.satellite);
    const SatelliteSource source = TleSource(propagator, v.site, v.from, min_elevation, error);
    double step = 86400.0 / v.satellite.record.revolutions_per_day / 200.0;
    step = step < 5.0 ? 5.0 : step > 120.0 ? 120.0 : step;
    RunSettings settings{};
    settings.zone_step = static_cast<float>(step);
    settings.zone_tolerance = source.zone_tolerance;
    PassSearch search;
    PassSearchStart(search, source, settings, 0.0, span);
    search.sample_zones = sampled;
    search.every_sample = every_sample;
    std::vector<Pass> passes;
    for (;;) {
        Pass pass;
        R2cadaDiagnostic diagnostic;
        const PassStep next = PassSearchNext(search, pass, diagnostic);
        if (next != PassStep::Pass) {
            EXPECT_EQ(next, PassStep::Finished);
            break;
        }
        passes.push_back(pass);
    }
    EXPECT_EQ(error, Sgp4Error::None);
    return passes;
}

// An extreme of the elevation: its time and value.
struct Extreme {
    double t, elevation;
};

// Every local maximum (sign +1) or minimum (-1) of the elevation inside the
// window: a scan every second, each extreme sample refined by golden-section
// search to 1e-4 s.
std::vector<Extreme> Extremes(const View& v, double span, int sign) {
    std::vector<double> e;
    for (double t = 0.0; t <= span; t += 1.0) e.push_back(sign * Elevation(v, t));
    std::vector<Extreme> found;
    const double g = 0.5 * (std::sqrt(5.0) - 1.0);
    for (size_t k = 1; k + 1 < e.size(); ++k) {
        if (!(e[k] >= e[k - 1] && e[k] > e[k + 1])) continue;
        double lo = k - 1.0, hi = k + 1.0;
        double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
        double f1 = sign * Elevation(v, x1), f2 = sign * Elevation(v, x2);
        while (hi - lo > 1e-4) {
            if (f1 >= f2) {
                hi = x2;
                x2 = x1;
                f2 = f1;
                x1 = hi - g * (hi - lo);
                f1 = sign * Elevation(v, x1);
            } else {
                lo = x1;
                x1 = x2;
                f1 = f2;
                x2 = lo + g * (hi - lo);
                f2 = sign * Elevation(v, x2);
            }
        }
        const double t = f1 >= f2 ? x1 : x2;
        found.push_back(Extreme{t, Elevation(v, t)});
    }
    return found;
}

double Start(const Pass& p) { return p.entry.known ? p.entry.look.time : -1e30; }
double End(const Pass& p) { return p.exit.known ? p.exit.look.time : 1e30; }
std::string Rise(const View& v, const Pass& p) {
    return p.entry.known ? FormatUtc(AddSeconds(v.from, p.entry.look.time), 3) : "the window's start";
}

TEST(TlePassSearch, ListsEveryPassThatReachesTheMarginAboveTheLowestElevation) {
    for (const Orbit& o : ORBITS) {
        View v;
        Prepare(o, v);
        const std::vector<Extreme> maxima = Extremes(v, o.span, +1);
        ASSERT_FALSE(maxima.empty()) << o.name;
        for (const Extreme& m : maxima) {
            const double lowest = m.elevation - TLE_PASS_MARGIN_DEG;
            if (lowest < -90.0) continue;
            bool listed = false;
            for (const Pass& p : Passes(v, o.span, lowest)) {
                // Every listed pass reaches the lowest elevation.
                EXPECT_GE(p.culmination.look.elevation, lowest) << o.name;
                if (Start(p) <= m.t && m.t <= End(p)) listed = true;
            }
            EXPECT_TRUE(listed) << o.name << ": the maximum of " << m.elevation << " deg at "
                                << FormatUtc(AddSeconds(v.from, m.t), 3)
                                << " gives no pass with the lowest elevation " << lowest;
        }
    }
}

TEST(TlePassSearch, NoListedPassHidesADipOfTheMarginBelowTheLowestElevation) {
    for (const Orbit& o : ORBITS) {
        View v;
        Prepare(o, v);
        for (const Extreme& m : Extremes(v, o.span, -1)) {
            const double lowest = m.elevation + TLE_PASS_MARGIN_DEG;
            if (lowest > 90.0) continue;
            for (const Pass& p : Passes(v, o.span, lowest))
                EXPECT_FALSE(Start(p) < m.t && m.t < End(p))
                    << o.name << ": the pass from " << Rise(v, p)
                    << " holds the dip to " << m.elevation << " deg at "
                    << FormatUtc(AddSeconds(v.from, m.t), 3) << " with the lowest elevation "
                    << lowest;
        }
    }
}

// The example that found the fault: the fixed-step scan steps over this
// pass of 27 s that peaks 0.12 deg above the lowest elevation.
TEST(TlePassSearch, FindsTheShortPassOfSet16764) {
    View v;
    Prepare(ORBITS[5], v);
    const std::vector<Pass> passes = Passes(v, ORBITS[5].span, 62.7581);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(FormatUtc(AddSeconds(v.from, passes[0].entry.look.time), 3), "2001-10-16T23:08:14.351Z");
    EXPECT_EQ(FormatUtc(AddSeconds(v.from, passes[0].exit.look.time), 3), "2001-10-16T23:08:41.492Z");
    EXPECT_NEAR(passes[0].culmination.look.elevation, 62.878, 1e-3);
    EXPECT_EQ(FormatUtc(AddSeconds(v.from, passes[1].entry.look.time), 3), "2001-10-17T14:36:09.343Z");
    // The fixed-step scan, kept for comparison, finds the second only.
    EXPECT_EQ(Passes(v, ORBITS[5].span, 62.7581, true).size(), 1u);
}

// Where both finders see a pass they give it the same times to the bit, so
// that the pass lists of ordinary windows do not change.
TEST(TlePassSearch, AgreesWithTheFixedStepScanOnOrdinaryPasses) {
    for (const Orbit& o : ORBITS) {
        View v;
        Prepare(o, v);
        const std::vector<Pass> a = Passes(v, o.span, 5.0), b = Passes(v, o.span, 5.0, true);
        ASSERT_EQ(a.size(), b.size()) << o.name;
        for (size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].entry.known, b[k].entry.known) << o.name;
            EXPECT_EQ(a[k].entry.look.time, b[k].entry.look.time) << o.name << " pass " << k + 1;
            EXPECT_EQ(a[k].exit.look.time, b[k].exit.look.time) << o.name << " pass " << k + 1;
            EXPECT_EQ(a[k].culmination.look.time, b[k].culmination.look.time) << o.name;
        }
    }
}

void ExpectSameLook(const LookAngleResult& a, const LookAngleResult& b, const std::string& what) {
    EXPECT_EQ(a.time, b.time) << what;
    EXPECT_EQ(a.azimuth, b.azimuth) << what;
    EXPECT_EQ(a.elevation, b.elevation) << what;
    EXPECT_EQ(a.range, b.range) << what;
    EXPECT_EQ(a.visible, b.visible) << what;
}

// The looks that the rate bound leaves out (cells wholly on one side of the
// lowest elevation, culmination samples below the highest) change nothing:
// the passes are those of the search that looks at every sample, to the
// bit, for every orbit class, on ordinary lowest elevations and on grazing
// ones (the margin below a maximum, where a pass is a few seconds long).
TEST(TlePassSearch, LeavingOutLooksChangesNoPassToTheBit) {
    for (const Orbit& o : ORBITS) {
        View v;
        Prepare(o, v);
        std::vector<double> lowest = {-5.0, 0.0, 5.0, 30.0};
        for (const Extreme& m : Extremes(v, o.span, +1))
            if (m.elevation - TLE_PASS_MARGIN_DEG >= -90.0) lowest.push_back(m.elevation - TLE_PASS_MARGIN_DEG);
        for (const double e : lowest) {
            const std::vector<Pass> quick = Passes(v, o.span, e),
                                    every = Passes(v, o.span, e, false, true);
            ASSERT_EQ(quick.size(), every.size()) << o.name << " above " << e;
            for (size_t k = 0; k < quick.size(); ++k) {
                const std::string what = std::string(o.name) + " above " + std::to_string(e) +
                                         " pass " + std::to_string(k + 1);
                EXPECT_EQ(quick[k].entry.known, every[k].entry.known) << what;
                EXPECT_EQ(quick[k].culmination.known, every[k].culmination.known) << what;
                EXPECT_EQ(quick[k].exit.known, every[k].exit.known) << what;
                ExpectSameLook(quick[k].entry.look, every[k].entry.look, what + " entry");
                ExpectSameLook(quick[k].culmination.look, every[k].culmination.look, what + " culmination");
                ExpectSameLook(quick[k].exit.look, every[k].exit.look, what + " exit");
                EXPECT_EQ(quick[k].duration, every[k].duration) << what;
                EXPECT_EQ(quick[k].never_leaves_view, every[k].never_leaves_view) << what;
            }
        }
    }
}

// At the end of a leap second the element sets' day count and UT1 step back
// by a second, and the elevation jumps: the rate bound says nothing across
// it. A window that holds one looks at every sample, so this pass of 0.7 s
// that rises in the leap second keeps its culmination at 00:00:00.000, the
// highest sample, which leaving out samples below a jump would lose.
TEST(TlePassSearch, AWindowWithALeapSecondLooksAtEverySample) {
    const Orbit leap = {"low, over the leap second of 2016",
                        "1 10006U 26006A   17001.63689598  .00001384  00000-0  20883-3 0  9994",
                        "2 10006  17.2403  45.0677 0166728 280.7180 154.2779 12.78687231293645",
                        0.0, 0.0, 0.0, "2016-12-31T12:00:00Z", 86400.0};
    View v;
    Prepare(leap, v);
    const std::vector<Pass> quick = Passes(v, leap.span, 0.0), every = Passes(v, leap.span, 0.0, false, true);
    ASSERT_EQ(quick.size(), every.size());
    bool seen = false;
    for (size_t k = 0; k < quick.size(); ++k) {
        ExpectSameLook(quick[k].culmination.look, every[k].culmination.look, "pass " + std::to_string(k + 1));
        if (FormatUtc(AddSeconds(v.from, quick[k].entry.look.time), 3) == "2016-12-31T23:59:60.261Z") {
            seen = true;
            EXPECT_EQ(FormatUtc(AddSeconds(v.from, quick[k].culmination.look.time), 3),
                      "2017-01-01T00:00:00.000Z");
            EXPECT_NEAR(quick[k].culmination.look.elevation, 0.033456, 1e-6);
        }
    }
    EXPECT_TRUE(seen);
}

// A site so high that the satellite's perigee is below it (seen down to
// -10 deg): the rate bound is of no use, and the cells are split no finer than 1/64 of a scan step,
// so the search ends soon; it still lists every pass of the fixed-step scan,
// with the same times.
TEST(TlePassSearch, WithNoUsefulRateBoundTheWorkStaysBounded) {
    const Orbit low_dragged = {
        "low, dragged", "1 06251U 62025E   06176.82412014  .00008885  00000-0  12808-3 0  3985",
        "2 06251  58.0579  54.0425 0030035 139.1568 221.1854 15.56387291  6774", 0.0, 0.0, 3.5e5,
        "2006-06-25T00:00:00Z", 86400.0};
    View v;
    Prepare(low_dragged, v);
    Sgp4Error error = Sgp4Error::None;
    TlePropagator propagator = TlePropagatorFor(v.satellite);
    const SatelliteSource source = TleSource(propagator, v.site, v.from, 5.0, error);
    RunSettings settings{};
    settings.zone_step = 28.0f;
    settings.zone_tolerance = source.zone_tolerance;
    PassSearch search;
    PassSearchStart(search, source, settings, 0.0, 86400.0);
    EXPECT_EQ(search.split_floor, 28.0 / 64.0);
    const std::vector<Pass> ours = Passes(v, 86400.0, -10.0),
                            sampled = Passes(v, 86400.0, -10.0, true);
    ASSERT_FALSE(sampled.empty());
    size_t k = 0;
    for (const Pass& p : sampled) {
        while (k < ours.size() && ours[k].entry.look.time < p.entry.look.time) ++k;
        ASSERT_LT(k, ours.size());
        EXPECT_EQ(ours[k].entry.look.time, p.entry.look.time);
        EXPECT_EQ(ours[k].exit.look.time, p.exit.look.time);
    }
}

}  // namespace
