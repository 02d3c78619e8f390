/*
 * Caps the probe step at a fraction of the Kepler period and screens each found zone for finite,
 * ordered times.
 */
#include "kepler/zone_checks.h"

#include <cmath>

#include "kepler/geometry.h"

long double OrbitalPeriod(const OrbitElements& orbit) {
    const long double a = orbit.semi_major_axis;
    return 2.0L * 3.14159265358979323846264338327950288L *
           std::sqrt(a * a * a / static_cast<long double>(EARTH_MU));
}

bool ProbeStepTooLarge(const float& probe_step, const OrbitElements& orbit) {
    const long double limit = OrbitalPeriod(orbit) / 20.0L;
    // The negated comparison makes a NaN step count as too large, and fabs holds negative steps to
    // the same limit.
    return !(std::fabs(static_cast<long double>(probe_step)) <= limit);
}

bool ZoneInOrder(const float& entry_time, const float& exit_time, bool has_previous,
                 const float& previous_exit) {
    if (!std::isfinite(entry_time) || !std::isfinite(exit_time)) return false;
    if (exit_time < entry_time) return false;
    return !has_previous || !(entry_time < previous_exit);
}
