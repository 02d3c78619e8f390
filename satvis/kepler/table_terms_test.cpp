// The routines with prepared terms (and the one-call routines built on
// them) against the formulas as first written, bit for bit: for random
// orbits, antennas, baselines and times, including the awkward ones (zero
// and negative eccentricity, times before perigee and far from it, zero and
// tiny baselines), every stored result must be the same float, the sign of
// a zero and the payload of a NaN included.
#include <gtest/gtest.h>

#include <cmath>
#include <math.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "kepler/geometry.h"
#include "kepler/original_tracking_test.h"
#include "kepler/table_terms.h"

namespace {

uint32_t Bits(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

struct Case {
    OrbitElements orbit;
    AntennaSite site;
    AntennaPair pair;
    float min_elevation;
};

// Angles anywhere on the circle and beyond, eccentricities of every kind,
// orbits from below the antenna's sphere to far beyond geostationary.
Case RandomCase(std::mt19937& gen) {
    std::uniform_real_distribution<float> angle(-7.0f, 7.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    Case c;
    const float e_kinds[4] = {0.0f, 0.001f, -0.2f, 0.0f};
    const int kind = static_cast<int>(gen() % 4);
    c.orbit.eccentricity = kind == 3 ? 0.95f * (2.0f * unit(gen) - 1.0f) : e_kinds[kind];
    c.orbit.node_longitude = angle(gen);
    c.orbit.perigee_argument = angle(gen);
    c.orbit.inclination = 0.5f * angle(gen);
    c.orbit.perigee_time = (unit(gen) - 0.5f) * 2e5f;
    c.orbit.semi_major_axis = 6000.0f + unit(gen) * 60000.0f;
    c.site.latitude = 1.6f * (2.0f * unit(gen) - 1.0f);
    c.site.longitude = angle(gen);
    c.site.radius = 6371.0f + unit(gen) * 3.0f;
    c.pair.latitude = c.site.latitude;
    c.pair.longitude = c.site.longitude;
    c.pair.vertical_tilt = gen() % 3 == 0 ? 0.0f : 0.05f * (2.0f * unit(gen) - 1.0f);
    c.pair.baseline_azimuth = angle(gen);
    c.pair.baseline_elevation = 0.25f * angle(gen);
    const float lengths[4] = {0.0f, 1e-4f, 0.5f, 40.0f};
    c.pair.baseline_length = lengths[gen() % 4] * (0.5f + unit(gen));
    c.min_elevation = 0.2f * (unit(gen) - 0.3f);
    return c;
}

// Times as the program meets them: grid sums from a start, single far
// times on both sides of perigee, and the perigee itself.
float RandomTime(std::mt19937& gen, const Case& c, int k) {
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    switch (k % 5) {
        case 0: return c.orbit.perigee_time;
        case 1: return (unit(gen) - 0.5f) * 2e4f;
        case 2: return (unit(gen) - 0.3f) * 2e6f;
        case 3: return (unit(gen) - 0.5f) * 6e8f;
        default: return static_cast<float>(k) * 37.5f;
    }
}

struct Mismatches {
    int count = 0;
    std::string first;
    void Compare(float got, float want, const char* what, const Case& c, float t) {
        if (Bits(got) == Bits(want)) return;
        if (count++ == 0) {
            char text[200];
            std::snprintf(text, sizeof text, "%s at t = %.9g, e = %.9g: %.9g instead of %.9g",
                          what, t, c.orbit.eccentricity, got, want);
            first = text;
        }
    }
};

TEST(TableTerms, EveryRowIsTheOneTheFormulasGiveAfresh) {
    std::mt19937 gen(20261224);
    Mismatches m;
    long rows = 0;
    for (int n = 0; n < 120; ++n) {
        const Case c = RandomCase(gen);
        // Lines 2, 5 and 6 see the site as read; lines 3 and 4 with the
        // vertical tilt in its radius field, as the menu loop sets it.
        AntennaSite tilted = c.site;
        tilted.radius = c.pair.vertical_tilt;
        TableTerms plain, direction, scan;
        PrepareTableTerms(c.orbit, c.site, c.pair, c.min_elevation, plain);
        PrepareTableTerms(c.orbit, tilted, c.pair, c.min_elevation, direction);
        PrepareVisibilityTerms(c.orbit, c.site, c.min_elevation, scan);
        for (int k = 0; k < 300; ++k, ++rows) {
            const float t = RandomTime(gen, c, k);
            const float E = original::EccentricAnomaly(t, c.orbit);
            const bool visible =
                original::IsVisible(t, E, c.orbit, c.site.latitude, c.site.longitude,
                                    c.min_elevation);
            float az = 0, el = 0, rates[2] = {0, 0};
            original::AzimuthElevation(t, E, c.orbit, tilted, az, el);
            original::AngularRates(t, E, c.orbit, tilted, rates);
            const float want[7][3] = {
                {},
                {},
                {E, original::SlantRange(t, E, c.orbit, c.site),
                 original::RangeRate(t, E, c.orbit, c.site)},
                {az, el, 0.0f},
                {rates[0], rates[1], 0.0f},
                {original::RangeDifference(t, E, c.orbit, c.pair), 0.0f, 0.0f},
                {original::RangeRateDifference(t, E, c.orbit, c.pair), 0.0f, 0.0f},
            };
            for (int line = 1; line <= 6; ++line) {
                const bool tilt = line == 3 || line == 4;
                const TableRow row = ComputeTableRow(
                    line, t, TableModel{&c.orbit, tilt ? &tilted : &c.site, &c.pair,
                                        tilt ? &direction : &plain});
                m.Compare(row.e_anomaly, E, "E", c, t);
                if (row.visible != visible && m.count++ == 0) m.first = "visibility";
                const int count = line == 2 ? 3 : line <= 4 ? 2 : 1;
                for (int j = 0; j < count && line >= 2; ++j)
                    m.Compare(row.values[j], want[line][j], "value", c, t);
            }
            // The step of the zone scan.
            if (IsVisibleAt(t, c.orbit, c.site, scan) != visible && m.count++ == 0)
                m.first = "IsVisibleAt";
            // The one-call routines of geometry.h.
            m.Compare(EccentricAnomaly(t, c.orbit), E, "EccentricAnomaly", c, t);
            if (IsVisible(t, E, c.orbit, ObserverAt(c.site, c.min_elevation)) !=
                    visible &&
                m.count++ == 0)
                m.first = "IsVisible";
            m.Compare(SlantRange(t, E, c.orbit, c.site), want[2][1], "SlantRange", c, t);
            m.Compare(RangeRate(t, E, c.orbit, c.site), want[2][2], "RangeRate", c, t);
            const auto [az1, el1] = AzimuthElevation(t, E, c.orbit, tilted);
            float rates1[2] = {0, 0};
            AngularRates(t, E, c.orbit, tilted, rates1);
            m.Compare(az1, az, "azimuth", c, t);
            m.Compare(el1, el, "elevation", c, t);
            m.Compare(rates1[0], rates[0], "azimuth rate", c, t);
            m.Compare(rates1[1], rates[1], "elevation rate", c, t);
            m.Compare(RangeDifference(t, E, c.orbit, c.pair), want[5][0], "RangeDifference", c, t);
            m.Compare(RangeRateDifference(t, E, c.orbit, c.pair), want[6][0],
                      "RangeRateDifference", c, t);
        }
    }
    EXPECT_EQ(m.count, 0) << m.first;
    EXPECT_EQ(rows, 120 * 300);
}

// The whole turns of the mean anomaly are counted by integer conversion up
// to 2^62 turns and by trunc beyond: the same anomaly on both sides of that
// limit, for zero mean anomalies of either sign, and for times that are not
// finite.
TEST(TableTerms, EccentricAnomalyAtTheEdgesOfTheTurnCount) {
    OrbitElements o{0.3f, 0.2f, 1.0f, 0.1f, 0.0f, 7000.0f};
    const float n = original::MeanMotionPow(o);
    const float times[] = {0.0f,   -0.0f,  1e-45f, -1e-45f, 1e30f,  -1e30f, 3e38f,
                           -3e38f, 1e20f,  -1e20f, INFINITY, -INFINITY, NAN};
    for (float t : times) {
        EXPECT_EQ(Bits(EccentricAnomaly(t, o, n)), Bits(original::EccentricAnomaly(t, o))) << t;
    }
    // A perigee a denormal away gives a mean anomaly of -0.
    o.perigee_time = 1e-45f;
    EXPECT_EQ(Bits(EccentricAnomaly(0.0f, o, n)), Bits(original::EccentricAnomaly(0.0f, o)));
    o.perigee_time = 2.5e21f;  // about 2^62 turns of the mean anomaly away
    for (float t : {0.0f, -2.5e21f, 2.5e21f, 1e22f})
        EXPECT_EQ(Bits(EccentricAnomaly(t, o, n)), Bits(original::EccentricAnomaly(t, o))) << t;
}

// The compiler may join the sine and the cosine of one argument into one
// sincosl call in one place and not in another: both ways must give the
// same long doubles, for the stored floats that the tracking formulas take
// their sines and cosines of (small angles, and node angles that grow with
// time without bound).
TEST(TableTerms, JoinedSineAndCosineAreTheSeparateOnes) {
    long double (*volatile sine)(long double) = sinl;
    long double (*volatile cosine)(long double) = cosl;
    std::mt19937 gen(866);
    std::uniform_real_distribution<float> near(-7.0f, 7.0f), far(-1e7f, 1e7f);
    int differences = 0;
    for (int k = 0; k < 100000; ++k) {
        const long double x = k % 2 == 0 ? near(gen) : far(gen);
        long double s = 0, c = 0;
        sincosl(x, &s, &c);
        if (s != sine(x) || c != cosine(x)) ++differences;
    }
    EXPECT_EQ(differences, 0);
}

}  // namespace
