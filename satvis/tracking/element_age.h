// The age of an element set at a time, and the age past which its orbit
// class makes its predictions doubtful. The sets are fitted to a few days of
// observations; drag moves a low satellite off its predicted track by
// kilometres a day after a week or so, while the orbits of a period of
// 225 minutes and more drift much more slowly:
//   low orbits (period below 225 minutes)   7 days
//   higher orbits                          30 days
// either side of the epoch (a set used before its epoch ages alike).
#pragma once

#include "tracking/tle_source.h"
#include "tracking/utc_time.h"

// Days from the set's epoch to t: positive when t is after the epoch.
double ElementSetAgeDays(const TleSatellite& satellite, const TimePoint& t);

// The age past which the set is stale for its orbit class, days.
double StaleAgeDays(const TleSatellite& satellite);

// The larger age of the two ends of a window, in days (never negative).
double WindowAgeDays(const TleSatellite& satellite, const TimePoint& from, const TimePoint& to);

// The orbit class in words: "low orbit" or "high orbit".
const char* OrbitClassName(const TleSatellite& satellite);
