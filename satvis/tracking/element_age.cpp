/*
 * Measures how far a time or window lies from an element set's epoch and picks the staleness limit
 * from the satellite's published revolutions per day.
 */
#include "tracking/element_age.h"

#include <cmath>

namespace {

constexpr double DAY = 86400.0;
// Periods from 225 minutes on take the deep-space terms: 6.4 revolutions a day.
constexpr double DEEP_SPACE_REVOLUTIONS_PER_DAY = 1440.0 / 225.0;
constexpr double LOW_ORBIT_STALE_DAYS = 7.0;
constexpr double HIGH_ORBIT_STALE_DAYS = 30.0;

bool LowOrbit(const TleSatellite& satellite) {
    // Strict, so exactly 6.4 revolutions a day counts as high.
    return satellite.record.revolutions_per_day > DEEP_SPACE_REVOLUTIONS_PER_DAY;
}

}  // namespace

double ElementSetAgeDays(const TleSatellite& satellite, const TimePoint& t) {
    return SecondsBetween(satellite.epoch, t) / DAY;
}

double StaleAgeDays(const TleSatellite& satellite) {
    return LowOrbit(satellite) ? LOW_ORBIT_STALE_DAYS : HIGH_ORBIT_STALE_DAYS;
}

double WindowAgeDays(const TleSatellite& satellite, const TimePoint& from, const TimePoint& to) {
    // Distance from the epoch peaks at an end of the window: ages -2 and 5 give 5.
    return std::fmax(std::fabs(ElementSetAgeDays(satellite, from)),
                     std::fabs(ElementSetAgeDays(satellite, to)));
}

const char* OrbitClassName(const TleSatellite& satellite) {
    return LowOrbit(satellite) ? "low orbit" : "high orbit";
}
