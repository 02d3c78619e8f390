// Instants of the real-satellite commands: UTC as written and read
// ("2026-12-24T20:00:00Z", "2026-12-24T20:14:03.125Z"), held as a two-part
// Julian date of International Atomic Time so that differences are true
// seconds across leap seconds (the steps of a track, the durations of
// passes). Conversions through ERFA, whose table of leap seconds is used as
// it stands. The propagator's time since an element set's epoch is not such
// a difference: see DayCountOf.
//
// UT1 is taken equal to UTC (UT1 - UTC = 0): the Earth's rotation angle is
// then wrong by up to 0.9 s of rotation, about 0.4 km on the ground at the
// equator, which moves the pass times of a low satellite by well under a
// second (see README, "Real satellites").
#pragma once

#include <string>

struct TimePoint {
    double tai1;  // two-part Julian date, TAI; any split
    double tai2;
};

// Parses YYYY-MM-DDTHH:MM:SS[.fraction]Z (a valid calendar date and time of
// day; second 60 only on a day that ends in a leap second). False with a
// one-line reason when it does not parse.
bool ParseUtc(const std::string& text, TimePoint& t, std::string& error);

// The instant as YYYY-MM-DDTHH:MM:SS[.fff]Z with decimals digits of the
// second (0 to 6), rounded to the nearest.
std::string FormatUtc(const TimePoint& t, int decimals);

// The element sets' reckoning of UTC: the Julian date of the UTC day's 0h
// (x.5) and the time of day as a fraction of 86,400 s, whatever the day's
// length. Differences of these counts are what the propagator takes as the
// time since an epoch: a leap second is not counted (during one the fraction
// runs from 1 to 1 + 1/86400, the count of the next day's first second), nor
// the rate of the UTC seconds of 1960-71 or their steps.
struct UtcDayCount {
    double day;       // Julian date of 0h UTC of the date
    double fraction;  // seconds of the UTC day / 86,400
};
UtcDayCount DayCountOf(const TimePoint& t);
// The instant of such a count (an element set's epoch: on a day that ends in
// a leap second, fraction 0.5 is 12:00:00 UTC, not half of the 86,401 s).
TimePoint FromDayCount(const UtcDayCount& count);

// UTC as a two-part (quasi) Julian date of ERFA's convention.
void UtcJulianDate(const TimePoint& t, double& utc1, double& utc2);
// From such a UTC date (the epoch of an element set, for example).
TimePoint FromUtcJulianDate(double utc1, double utc2);
// UT1 as a two-part Julian date, with UT1 - UTC = 0.
void Ut1JulianDate(const TimePoint& t, double& ut11, double& ut12);

// UT1 for many instants of a few days, as the look angles of a pass search
// or a track ask for it: TAI - UTC is found once for a UTC day and used for
// every instant of that day, instead of a round trip through ERFA's UTC at
// each. A day that ends in a leap second, or one of the years before 1972
// when UTC ran at another rate, takes the round trip at every instant. The
// result agrees with Ut1JulianDate to the rounding of the round trip
// (1e-16 of a day).
struct Ut1Day {
    bool known;            // false until a day is found
    TimePoint start, end;  // the UTC day, on the TAI scale
    double tai_minus_utc;  // s, over the whole day
    double day0;           // Julian date of the day's 0h UTC
};
void Ut1JulianDate(Ut1Day& day, const TimePoint& t, double& ut11, double& ut12);
// DayCountOf through such a day: the same count to the bit, found without
// ERFA for an instant more than a millisecond inside a day of 1972 or later
// that the day already holds (the day is moved to t's otherwise).
UtcDayCount DayCountOf(Ut1Day& day, const TimePoint& t);

// True when from lies in 1972 or later, to - from is at most 400 days and
// TAI - UTC is the same on every UTC date from from's to the one after to's:
// no leap second falls in [from, to], so the element sets' day count and
// UT1 (= UTC) run on evenly with TAI through it. At the end of a leap
// second they step back by a second, and what the satellite is seen to do
// jumps.
bool SteadyUtc(const TimePoint& from, const TimePoint& to);

// The labels FormatUtc(AddSeconds(from, s), 3) of many instants of a window
// [from, to], as a track's rows take them: when from is a whole millisecond
// of UTC (from 1972 to 9999) and no leap second falls between from and the
// day after to, the label of an s in [0, to - from] is from's label moved on
// by s rounded to the millisecond, counted on the calendar; an s within a
// microsecond of a half-millisecond, where the rounding is in doubt, takes
// FormatUtc itself.
struct UtcLabels {
    TimePoint from;
    bool whole_ms;          // the quick form applies
    long long from_ms;      // from, in ms from 1970-01-01T00:00:00Z on UTC's calendar
    double span;            // s from from to to
};
UtcLabels UtcLabelsFor(const TimePoint& from, const TimePoint& to);
std::string UtcLabel(const UtcLabels& labels, double seconds);

TimePoint AddSeconds(const TimePoint& t, double seconds);
double SecondsBetween(const TimePoint& from, const TimePoint& to);  // to - from
// The instant a duration after (or, negative, before) t on the UTC clock, as
// the element sets reckon time (DayCountOf): 86,400 s to a day, a leap second
// not counted, so that a day after 20:00 is 20:00 the next day even across a
// leap second. Durations of the command line (--for, now+2h) are taken so.
TimePoint AddUtcSeconds(const TimePoint& t, double seconds);
// Seconds since 1970-01-01T00:00:00Z on the UTC scale (leap seconds not
// counted), for picture axes.
double UnixSeconds(const TimePoint& t);
