/*
 * Table-driven tests of the probe step limit and the zone order check, with rows on and beside the
 * limits and NaN or infinite inputs among them.
 */
#include "kepler/zone_checks.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

OrbitElements Orbit(float semi_major_axis) {
    // Zeroes the remaining fields, which is enough here because OrbitalPeriod reads only the
    // semi-major axis.
    OrbitElements o{};
    o.semi_major_axis = semi_major_axis;
    return o;
}

TEST(ZoneChecks, ProbeStepUpToATwentiethOfThePeriod) {
    // 6778 km: a period of 2 pi sqrt(6778^3 / 396428.8125) = 5568.6 s.
    const OrbitElements low = Orbit(6778.0f);
    EXPECT_NEAR(static_cast<double>(OrbitalPeriod(low)), 5568.6, 0.1);
    struct Case {
        float step;
        bool too_large;
    };
    // The limit is 5568.6 / 20 = 278.43 s, so 278 passes and 279 does not; the sign of the step
    // makes no difference.
    const Case cases[] = {{10.0f, false},    {278.0f, false}, {-278.0f, false}, {0.0f, false},
                          {279.0f, true},    {-279.0f, true}, {6000.0f, true},  {86400.0f, true},
                          {1e10f, true},     {INFINITY, true}, {NAN, true}};
    for (const Case& c : cases)
        EXPECT_EQ(ProbeStepTooLarge(c.step, low), c.too_large) << c.step;
}

TEST(ZoneChecks, ZonesInOrder) {
    struct Case {
        float entry, exit;
        bool has_previous;
        float previous_exit;
        bool in_order;
    };
    // Where has_previous is false the previous exit of 0 must be ignored, or the row entering at
    // -50 would be refused as an overlap.
    const Case cases[] = {
        {100.0f, 400.0f, false, 0.0f, true},
        {-50.0f, 400.0f, false, 0.0f, true},      // a zone in progress at the start
        {100.0f, 100.0f, false, 0.0f, true},      // a zone of no length
        {400.0f, 100.0f, false, 0.0f, false},     // exit before entry
        {500.0f, 900.0f, true, 400.0f, true},
        {500.0f, 900.0f, true, 500.0f, true},     // entry at the previous exit
        {300.0f, 900.0f, true, 400.0f, false},    // overlaps the previous zone
        {NAN, 900.0f, false, 0.0f, false},
        {100.0f, INFINITY, false, 0.0f, false},
        {-INFINITY, 100.0f, false, 0.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoneInOrder(c.entry, c.exit, c.has_previous, c.previous_exit), c.in_order)
            << c.entry << " " << c.exit << " " << c.previous_exit;
}

}  // namespace
