// The pass list: zones as the zone table has them, culminations against a
// fine scan of the model, the model's own zone search against sampling of
// the look angles, and the passes that lack a boundary.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "passes/look_angles.h"
#include "passes/passes.h"
#include "kepler/reference_orbit_test.h"
#include "kepler/zone_scan.h"

namespace {

using namespace fixtures;

struct Scene {
    OrbitElements orbit;
    AntennaSite site;
    AntennaPair pair;
    RunSettings settings;
    SatelliteSource source;
};

Scene Make(const OrbitElements& orbit, float tilt, float end, float step, float probe,
           float tolerance) {
    Scene s{};
    s.orbit = orbit;
    s.site = Site();
    s.pair.latitude = s.site.latitude;
    s.pair.longitude = s.site.longitude;
    s.pair.vertical_tilt = tilt;
    s.settings.zone_start = 0.0f;
    s.settings.zone_end = end;
    s.settings.zone_step = step;
    s.settings.probe_step = probe;
    s.settings.zone_tolerance = tolerance;
    s.settings.min_elevation = Rad(5.0);
    ElementsSource(s.orbit, s.site, s.pair, s.settings, s.source);
    return s;
}

std::vector<Pass> List(const Scene& s, double from, double to, bool sample_zones = false) {
    PassSearch search;
    PassSearchStart(search, s.source, s.settings, from, to);
    search.sample_zones = sample_zones;
    std::vector<Pass> passes;
    for (;;) {
        Pass pass;
        R2cadaDiagnostic diagnostic;
        const PassStep step = PassSearchNext(search, pass, diagnostic);
        if (step != PassStep::Pass) {
            EXPECT_EQ(step, PassStep::Finished);
            return passes;
        }
        passes.push_back(pass);
    }
}

TEST(PassSearch, PassesAreTheZonesOfTheZoneTableWithTheirCulminationOnTheModel) {
    // The low orbit over a day, and the elliptic one (long passes, a tilted
    // horizon for the direction) over two days.
    const Scene cases[] = {
        Make(LowOrbit(), 0.0f, 86400.0f, 30.0f, 20.0f, 0.1f),
        Make(EllipticOrbit(), 0.01f, 172800.0f, 300.0f, 300.0f, 0.5f),
    };
    for (const Scene& s : cases) {
        ZoneScan scan;
        ZoneScanStart(scan, s.orbit, s.site, s.settings);
        std::vector<FoundZone> zones;
        for (;;) {
            FoundZone zone;
            R2cadaDiagnostic diagnostic;
            const ZoneScanStep step = ZoneScanNext(scan, zone, diagnostic);
            if (step == ZoneScanStep::Zone) zones.push_back(zone);
            if (step != ZoneScanStep::Zone && step != ZoneScanStep::Stepped) {
                EXPECT_EQ(step, ZoneScanStep::Finished);
                break;
            }
        }
        const std::vector<Pass> passes = List(s, s.settings.zone_start, s.settings.zone_end);
        ASSERT_EQ(passes.size(), zones.size());
        ASSERT_GE(passes.size(), 3u);
        for (std::size_t k = 0; k < passes.size(); ++k) {
            const Pass& p = passes[k];
            EXPECT_EQ(p.number, static_cast<int>(k + 1));
            ASSERT_TRUE(p.entry.known && p.exit.known && p.culmination.known);
            EXPECT_EQ(p.entry.look.time, zones[k].entry_time);
            EXPECT_EQ(p.exit.look.time, zones[k].exit_time);
            EXPECT_DOUBLE_EQ(p.duration, static_cast<double>(zones[k].exit_time) - zones[k].entry_time);
            // A fine scan of the model over the zone (0.02 s steps on the
            // low orbit, 1 s on the elliptic one): nothing higher than
            // the culmination found. The top of the curve, where the float
            // elevation is flat to its last digits, is located by a
            // parabola through the samples within 0.005 deg of the highest;
            // the culmination lies within the tolerance of its vertex,
            // widened by the span over which the elevation changes less
            // than 1e-5 deg (float times of the flat top cannot be told
            // apart by the elevation).
            const double step = s.orbit.eccentricity > 0.5f ? 1.0 : 0.02;
            std::vector<LookAngleResult> scan;
            double top = -1e9;
            for (double t = p.entry.look.time; t <= p.exit.look.time; t += step) {
                LookAngleResult look;
                LookAngles(s.source, t, look);
                scan.push_back(look);
                if (look.elevation > top) top = look.elevation;
            }
            const double el = p.culmination.look.elevation;
            EXPECT_GE(el, top - 2e-5) << "pass " << p.number;
            EXPECT_LE(el, top + 2e-5) << "pass " << p.number;
            // Least squares el = c0 + c1 x + c2 x^2, x = t - t0.
            const double t0 = p.culmination.look.time;
            double m[3][4] = {};
            for (const LookAngleResult& look : scan) {
                if (look.elevation < top - 0.005) continue;
                const double x = look.time - t0, powers[3] = {1.0, x, x * x};
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j < 3; ++j) m[i][j] += powers[i] * powers[j];
                    m[i][3] += powers[i] * look.elevation;
                }
            }
            for (int i = 0; i < 3; ++i)
                for (int r = 0; r < 3; ++r)
                    if (r != i) {
                        const double f = m[r][i] / m[i][i];
                        for (int c = 0; c < 4; ++c) m[r][c] -= f * m[i][c];
                    }
            const double c1 = m[1][3] / m[1][1], c2 = m[2][3] / m[2][2];
            ASSERT_LT(c2, 0.0);
            const double vertex = t0 - c1 / (2 * c2);
            const double flat = std::sqrt(2 * 1e-5 / -c2);
            EXPECT_NEAR(p.culmination.look.time, vertex, s.settings.zone_tolerance + flat + step)
                << "pass " << p.number << " flat top " << flat << " s";
            // The azimuth and range at the culmination are the model's at that time.
            LookAngleResult again;
            LookAngles(s.source, p.culmination.look.time, again);
            EXPECT_EQ(again.azimuth, p.culmination.look.azimuth);
            EXPECT_EQ(again.range, p.culmination.look.range);
            EXPECT_GT(el, 5.0);
        }
    }
}

TEST(PassSearch, SampledZonesAgreeWithTheModelsZoneSearch) {
    // The zone finder for models without their own zone search: the same
    // zones, boundaries within twice the tolerance (both refine to it).
    const Scene s = Make(LowOrbit(), 0.0f, 86400.0f, 30.0f, 20.0f, 0.1f);
    const std::vector<Pass> own = List(s, 0.0, 86400.0);
    const std::vector<Pass> sampled = List(s, 0.0, 86400.0, true);
    ASSERT_EQ(own.size(), sampled.size());
    for (std::size_t k = 0; k < own.size(); ++k) {
        EXPECT_NEAR(own[k].entry.look.time, sampled[k].entry.look.time, 0.25);
        EXPECT_NEAR(own[k].exit.look.time, sampled[k].exit.look.time, 0.25);
        EXPECT_NEAR(own[k].culmination.look.elevation, sampled[k].culmination.look.elevation, 1e-4);
    }
}

TEST(PassSearch, BoundariesOutsideTheWindowAreNotKnown) {
    const Scene s = Make(LowOrbit(), 0.0f, 86400.0f, 30.0f, 20.0f, 0.1f);
    const std::vector<Pass> all = List(s, 0.0, 86400.0);
    ASSERT_GE(all.size(), 3u);
    const Pass& second = all[1];
    const double mid = std::round((second.entry.look.time + second.exit.look.time) / 2);
    // From the middle of the second pass to the middle of the third.
    const Pass& third = all[2];
    const double end = std::round((third.entry.look.time + third.exit.look.time) / 2);
    for (bool sampled : {false, true}) {
        const std::vector<Pass> part = List(s, mid, end, sampled);
        ASSERT_EQ(part.size(), 2u);
        EXPECT_FALSE(part[0].entry.known);
        EXPECT_TRUE(part[0].exit.known);
        EXPECT_NEAR(part[0].duration, part[0].exit.look.time - mid, 1e-3);
        EXPECT_TRUE(part[1].entry.known);
        EXPECT_FALSE(part[1].exit.known);
        EXPECT_NEAR(part[1].duration, end - part[1].entry.look.time, 1e-3);
        EXPECT_FALSE(part[0].never_leaves_view || part[1].never_leaves_view);
    }
    // The culmination of the second pass lies before mid when the first
    // half of it is cut off at its highest point, never at the window edge.
    const std::vector<Pass> late = List(s, second.culmination.look.time + 30.0, end);
    ASSERT_FALSE(late.empty());
    EXPECT_FALSE(late[0].culmination.known);
}

TEST(PassSearch, StationarySatelliteNeverLeavesViewAndAFarOneNeverRises) {
    const float a = static_cast<float>(std::cbrt(static_cast<double>(EARTH_MU) /
                                                 (static_cast<double>(EARTH_RATE) * EARTH_RATE)));
    const AntennaSite site = Site();
    const OrbitElements over{site.longitude, 0.0f, 0.0f, 0.0f, 0.0f, a};
    const OrbitElements opposite{site.longitude + Rad(180.0), 0.0f, 0.0f, 0.0f, 0.0f, a};
    for (bool sampled : {false, true}) {
        const std::vector<Pass> seen = List(Make(over, 0.0f, 86400.0f, 600.0f, 600.0f, 1.0f),
                                            0.0, 86400.0, sampled);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_TRUE(seen[0].never_leaves_view);
        EXPECT_FALSE(seen[0].entry.known);
        EXPECT_FALSE(seen[0].exit.known);
        EXPECT_EQ(seen[0].duration, 86400.0);
        // Due south, at the elevation of the geostationary arc from 55.75 N.
        EXPECT_NEAR(seen[0].culmination.look.azimuth, 180.0, 0.01);
        EXPECT_NEAR(seen[0].culmination.look.elevation, 26.5, 0.5);
        EXPECT_TRUE(List(Make(opposite, 0.0f, 86400.0f, 600.0f, 600.0f, 1.0f), 0.0, 86400.0,
                         sampled)
                        .empty());
    }
}

TEST(LookAngles, CompassAzimuthTurnsTheReportsOne) {
    EXPECT_EQ(AzimuthNorthEast(0.0), 0.0);
    EXPECT_EQ(AzimuthNorthEast(90.0), 270.0);   // due west
    EXPECT_EQ(AzimuthNorthEast(270.0), 90.0);   // due east
    EXPECT_EQ(AzimuthNorthEast(180.0), 180.0);
    EXPECT_NEAR(AzimuthNorthEast(359.75), 0.25, 1e-12);
}

}  // namespace

namespace {

TEST(PassValuesFinite, EveryKnownValueMustBeAFloatNumber) {
    Pass pass{};
    pass.number = 1;
    pass.entry = {true, {100.0, 30.0, 0.0, 2500.0, true}};
    pass.culmination = {true, {400.0, 90.0, 60.0, 700.0, true}};
    pass.exit = {true, {700.0, 150.0, 0.0, 2500.0, true}};
    pass.duration = 600.0;
    EXPECT_TRUE(PassValuesFinite(pass));
    // A value that the pass lacks is not looked at.
    Pass open = pass;
    open.exit = {false, {NAN, NAN, NAN, NAN, false}};
    EXPECT_TRUE(PassValuesFinite(open));
    struct Case {
        double LookAngleResult::*field;
        double value;
    };
    const Case cases[] = {{&LookAngleResult::range, INFINITY}, {&LookAngleResult::range, 1e39},
                          {&LookAngleResult::azimuth, NAN},    {&LookAngleResult::elevation, -INFINITY},
                          {&LookAngleResult::time, NAN}};
    for (const Case& c : cases)
        for (PassEvent Pass::*event : {&Pass::entry, &Pass::culmination, &Pass::exit}) {
            Pass bad = pass;
            (bad.*event).look.*c.field = c.value;
            EXPECT_FALSE(PassValuesFinite(bad)) << c.value;
        }
    Pass bad = pass;
    bad.duration = NAN;
    EXPECT_FALSE(PassValuesFinite(bad));
}

}  // namespace
