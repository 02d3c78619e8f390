// Times as NumPy's datetime64[ns] counts them, int64 nanoseconds since
// 1970-01-01T00:00:00 UTC without leap seconds, and satvis's time points
// (TAI, across leap seconds): the conversions of the Python module, kept
// apart from the bindings so that they are tested in every build.
#pragma once

#include <cstdint>
#include <string>

#include "tracking/utc_time.h"

constexpr std::int64_t NS_PER_DAY = 86400LL * 1000000000LL;
// NumPy's not-a-time.
constexpr std::int64_t NAT = INT64_MIN;

// Whole days from 1970-01-01 and the nanoseconds of that day (0 .. NS_PER_DAY-1).
void SplitDay(std::int64_t ns, std::int64_t& day, std::int64_t& rest);

// UTC midnight of a day counted from 1970-01-01.
TimePoint Midnight(std::int64_t day);

// The civil date of a day counted from 1970-01-01 (proleptic Gregorian),
// and back.
void CivilFromDays(std::int64_t days, int& year, int& month, int& day);
std::int64_t DaysFromCivil(std::int64_t year, unsigned month, unsigned day);

// The time point of a time, made as ParseUtc makes that of the same time
// written out, so that a window given in nanoseconds and one given on the
// command line are the same to the last bit. False with a reason for NaT
// and for years before 1960 (no leap-second table) or after 9999.
bool FromNanoseconds(std::int64_t ns, TimePoint& t, std::string& error);

// The nanoseconds of a time point, rounded to the nanosecond; a time inside
// a leap second comes out in the first second of the next day, as NumPy
// counts. NAT when ERFA cannot convert it.
std::int64_t ToNanoseconds(const TimePoint& t);
