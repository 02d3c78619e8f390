// The short forms of times and durations on the command line of the
// real-satellite commands, beside the full UTC form of utc_time.h:
//   now, now+2h, now-30m     the present (or a time fixed for the run), moved
//   2026-12-24               a date alone: its 00:00:00 UTC
//   90s, 45m, 2h, 1d, 1d12h  durations: whole or decimal numbers with a unit
//                            (s, m, h, d) each, or a plain number of seconds
#pragma once

#include <string>

#include "tracking/utc_time.h"

// The longest duration taken: 100 years of seconds.
constexpr double LONGEST_DURATION = 100.0 * 366.0 * 86400.0;

// The wall clock's present as a time point. False with a reason when the
// clock cannot be read.
bool WallClockNow(TimePoint& now, std::string& error);

// A duration in seconds, positive and at most LONGEST_DURATION. False with a
// one-line reason otherwise.
bool ParseDuration(const std::string& text, double& seconds, std::string& error);

// A time in any of the forms above or the full UTC form; now is the present
// of the run. The message of a text that is none of them is ParseUtc's.
bool ParseTimeWord(const std::string& text, const TimePoint& now, TimePoint& t, std::string& error);

// A countdown such as "2h 05m 09s", "12m 00s", "45s", "3d 04h 00m" (rounded
// down to the second); "now" for zero or less.
std::string Countdown(double seconds);
