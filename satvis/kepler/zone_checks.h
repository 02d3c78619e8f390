// The limits within which the zone table is trustworthy. The boundary
// search walks in steps of one probe step's anomaly; a step that spans a
// large part of an orbit jumps over whole passes and gaps, so that zones
// overlap, merge or come out with the exit before the entry. The zone table
// refuses such a probe step before it starts, and ends instead of writing a
// zone that is out of order.
#pragma once

#include "base/records.h"

// The orbital period 2*pi*sqrt(a^3 / EARTH_MU) in seconds, in long double.
long double OrbitalPeriod(const OrbitElements& orbit);

// True when |probe_step| is larger than a twentieth of the orbital period
// (a NaN probe step counts as too large).
bool ProbeStepTooLarge(const float& probe_step, const OrbitElements& orbit);

// True when a zone found by the boundary search may be written: both times
// finite, the exit not before the entry, and (after the first zone, when
// has_previous) the entry not before the previous zone's exit.
bool ZoneInOrder(const float& entry_time, const float& exit_time, bool has_previous,
                 const float& previous_exit);
