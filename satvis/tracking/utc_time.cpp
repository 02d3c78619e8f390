#include "tracking/utc_time.h"

#include <erfa.h>

#include <cctype>
#include <cmath>
#include <cstdio>

namespace {

constexpr double DAY = 86400.0;

// Reads exactly count digits at text[pos].
bool Digits(const std::string& text, size_t pos, int count, int& value) {
    if (pos + count > text.size()) return false;
    value = 0;
    for (int k = 0; k < count; ++k) {
        const char ch = text[pos + k];
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
        value = value * 10 + (ch - '0');
    }
    return true;
}

// Keeps the first part a whole day plus one half and the second in [0, 1).
TimePoint Normal(double a, double b) {
    // For example (2460000.5, -0.25) gives a whole of 2460000.5 and a shift of -1, so the result
    // is (2459999.5, 0.75).
    const double whole = std::floor(a - 0.5) + 0.5;
    double rest = (a - whole) + b;
    const double shift = std::floor(rest);
    rest -= shift;
    return TimePoint{whole + shift, rest};
}

// Seconds by which the UTC day beginning at Julian date day0 (x.5) is longer
// than 86,400 UTC seconds: a leap second (+1), or before 1972 a step of
// TAI - UTC at its end. ERFA's quasi Julian date spreads the day's seconds
// over the fraction 0 to 1, so on such a day the fraction is seconds / (86,400
// + this). The drift of TAI - UTC within a day of 1960-71 is no step: those
// days have 86,400 UTC seconds.
double DayStep(double day0) {
    int year = 0, month = 0, day = 0, next_year = 0, next_month = 0, next_day = 0;
    double fd = 0.0, dat0 = 0.0, dat12 = 0.0, dat24 = 0.0;
    if (eraJd2cal(day0, 0.0, &year, &month, &day, &fd) != 0 ||
        eraJd2cal(day0 + 1.0, 0.0, &next_year, &next_month, &next_day, &fd) != 0)
        return 0.0;
    // Status 1 is a "dubious year": before 1960 (TAI - UTC taken as 0, so no
    // step) or some years past the table's release (no leap second known).
    if (eraDat(year, month, day, 0.0, &dat0) < 0 || eraDat(year, month, day, 0.5, &dat12) < 0 ||
        eraDat(next_year, next_month, next_day, 0.0, &dat24) < 0)
        return 0.0;
    return dat24 - (2.0 * dat12 - dat0);
}

// From 1972 on TAI - UTC is a whole number of seconds that holds for a
// whole UTC day, so UTC counted in days of 86,400 s is TAI - (TAI - UTC of
// the UTC date), which is also UT1 with UT1 - UTC = 0. The UTC date is that
// of TAI less the TAI - UTC of TAI's own date, unless that lands on the day
// before (TAI runs up to 37 s ahead), where the day before's value holds; a
// leap second is counted to the day it ends, with that day's value, which
// makes the count run on into the next day's first second as it should.
// False before 1972 (and for dates ERFA cannot take), where the general
// conversions apply. Much quicker than ERFA's UTC, which the propagator's
// time and the Earth's rotation need for every look.
struct WholeSecondDay {
    double day0;         // Julian date of 0h of the UTC date
    double tai_utc;      // s
};
bool WholeSecondUtc(const TimePoint& t, WholeSecondDay& w) {
    int year = 0, month = 0, day = 0;
    double fd = 0.0, dat = 0.0;
    if (eraJd2cal(t.tai1, t.tai2, &year, &month, &day, &fd) != 0 || year < 1972 ||
        eraDat(year, month, day, 0.0, &dat) < 0)
        return false;
    int utc_year = 0, utc_month = 0, utc_day = 0;
    if (eraJd2cal(t.tai1, t.tai2 - dat / DAY, &utc_year, &utc_month, &utc_day, &fd) != 0 ||
        utc_year < 1972)
        return false;
    if (utc_day != day || utc_month != month || utc_year != year) {
        if (eraDat(utc_year, utc_month, utc_day, 0.0, &dat) < 0) return false;
        year = utc_year;
        month = utc_month;
        day = utc_day;
    }
    double mjd0 = 0.0, mjd = 0.0;
    if (eraCal2jd(year, month, day, &mjd0, &mjd) != 0) return false;
    w.day0 = mjd0 + mjd;
    w.tai_utc = dat;
    return true;
}

}  // namespace

UtcDayCount DayCountOf(const TimePoint& t) {
    if (WholeSecondDay w{}; WholeSecondUtc(t, w))
        return UtcDayCount{w.day0, (t.tai1 - w.day0) + (t.tai2 - w.tai_utc / DAY)};
    double utc1 = 0.0, utc2 = 0.0;
    UtcJulianDate(t, utc1, utc2);
    int year = 0, month = 0, day = 0;
    double fd = 0.0;
    if (eraJd2cal(utc1, utc2, &year, &month, &day, &fd) != 0) return UtcDayCount{utc1 + utc2, 0.0};
    double mjd0 = 0.0, mjd = 0.0;
    eraCal2jd(year, month, day, &mjd0, &mjd);
    const double day0 = mjd0 + mjd;
    return UtcDayCount{day0, fd * (DAY + DayStep(day0)) / DAY};
}

TimePoint FromDayCount(const UtcDayCount& count) {
    return FromUtcJulianDate(count.day, count.fraction * DAY / (DAY + DayStep(count.day)));
}

bool ParseUtc(const std::string& text, TimePoint& t, std::string& error) {
    const char* form = "YYYY-MM-DDTHH:MM:SSZ, with an optional fraction of the second";
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, whole_second = 0;
    // The length is tested first because the fixed positions after it are read without further
    // checks; 20 characters is the form without a fraction.
    const bool layout = text.size() >= 20 && Digits(text, 0, 4, year) && text[4] == '-' &&
                        Digits(text, 5, 2, month) && text[7] == '-' && Digits(text, 8, 2, day) &&
                        text[10] == 'T' && Digits(text, 11, 2, hour) && text[13] == ':' &&
                        Digits(text, 14, 2, minute) && text[16] == ':' &&
                        Digits(text, 17, 2, whole_second) && text.back() == 'Z';
    if (!layout) {
        error = "'" + text + "' is not a UTC time of the form " + form;
        return false;
    }
    double fraction = 0.0;
    // What stands between the seconds and the Z: ".125" for "2026-12-24T20:14:03.125Z".
    const std::string rest = text.substr(19, text.size() - 20);
    if (!rest.empty()) {
        // A point needs at least one digit after it and may have up to nine.
        if (rest[0] != '.' || rest.size() < 2 || rest.size() > 10) {
            error = "'" + text + "' is not a UTC time of the form " + form;
            return false;
        }
        double scale = 0.1;
        for (size_t k = 1; k < rest.size(); ++k) {
            if (!std::isdigit(static_cast<unsigned char>(rest[k]))) {
                error = "'" + text + "' is not a UTC time of the form " + form;
                return false;
            }
            fraction += (rest[k] - '0') * scale;
            scale /= 10.0;
        }
    }
    if (year < 1960) {
        error = "'" + text + "': years before 1960 have no leap-second table";
        return false;
    }
    double utc1 = 0.0, utc2 = 0.0;
    const int status = eraDtf2d("UTC", year, month, day, hour, minute, whole_second + fraction,
                                &utc1, &utc2);
    // Status 2 (or 3): the second runs past the end of that day.
    if (status < 0 || status >= 2) {
        const char* what = status == -3   ? "day of the month"
                           : status == -4 ? "hour"
                           : status == -5 ? "minute"
                           : status == -6 || status >= 2 ? "second"
                                          : "date";
        error = "'" + text + "' has no such " + what;
        return false;
    }
    t = FromUtcJulianDate(utc1, utc2);
    return true;
}

void UtcJulianDate(const TimePoint& t, double& utc1, double& utc2) {
    // Only a negative status is a refusal, and the TAI numbers then stand in for UTC. A positive
    // one is ERFA's warning about a doubtful year, and its result is used.
    if (eraTaiutc(t.tai1, t.tai2, &utc1, &utc2) < 0) {
        utc1 = t.tai1;
        utc2 = t.tai2;
    }
}

TimePoint FromUtcJulianDate(double utc1, double utc2) {
    // These starting values remain if ERFA refuses the date.
    double tai1 = utc1, tai2 = utc2;
    eraUtctai(utc1, utc2, &tai1, &tai2);
    return Normal(tai1, tai2);
}

void Ut1JulianDate(const TimePoint& t, double& ut11, double& ut12) {
    if (WholeSecondDay w{}; WholeSecondUtc(t, w)) {
        ut11 = t.tai1;
        ut12 = t.tai2 - w.tai_utc / DAY;
        return;
    }
    double utc1 = 0.0, utc2 = 0.0;
    UtcJulianDate(t, utc1, utc2);
    if (eraUtcut1(utc1, utc2, 0.0, &ut11, &ut12) < 0) {
        ut11 = utc1;
        ut12 = utc2;
    }
}

void Ut1JulianDate(Ut1Day& day, const TimePoint& t, double& ut11, double& ut12) {
    if (day.known && SecondsBetween(day.start, t) >= 0.0 && SecondsBetween(t, day.end) > 0.0) {
        ut11 = t.tai1;
        ut12 = t.tai2 - day.tai_minus_utc / DAY;
        return;
    }
    Ut1JulianDate(t, ut11, ut12);
    day.known = false;
    double utc1 = 0.0, utc2 = 0.0;
    UtcJulianDate(t, utc1, utc2);
    int year = 0, month = 0, date = 0, next_year = 0, next_month = 0, next_date = 0;
    double fraction = 0.0, next_fraction = 0.0;
    if (eraJd2cal(utc1, utc2, &year, &month, &date, &fraction) != 0 ||
        eraJd2cal(utc1, utc2 + 1.0, &next_year, &next_month, &next_date, &next_fraction) != 0)
        return;
    double at_start = 0.0, at_noon = 0.0, next_day = 0.0;
    if (eraDat(year, month, date, 0.0, &at_start) < 0 || eraDat(year, month, date, 0.5, &at_noon) < 0 ||
        eraDat(next_year, next_month, next_date, 0.0, &next_day) < 0)
        return;
    // A leap second at the day's end, or a rate of its own: no one offset.
    if (at_noon != at_start || next_day != at_start) return;
    double day1 = 0.0, day2 = 0.0;
    if (eraCal2jd(year, month, date, &day1, &day2) != 0) return;
    day.start = FromUtcJulianDate(day1, day2);
    day.end = FromUtcJulianDate(day1, day2 + 1.0);
    day.tai_minus_utc = at_start;
    day.day0 = day1 + day2;
    day.known = true;
}

// Why the quick count is DayCountOf's: from 1972 on, for t inside a day of
// one TAI - UTC throughout (the only days Ut1Day holds), WholeSecondUtc finds
// that day as t's UTC date (the millisecond kept from either end leaves no
// doubt about the date), its 0h as the same sum of eraCal2jd's two parts and
// TAI - UTC as eraDat's value at the day's start, and DayCountOf computes
// the count from those with the expression used here.
UtcDayCount DayCountOf(Ut1Day& day, const TimePoint& t) {
    constexpr double FIRST_WHOLE_SECOND_DAY = 2441317.5;  // 1972-01-01
    if (!day.known || SecondsBetween(day.start, t) < 1e-3 || SecondsBetween(t, day.end) < 1e-3) {
        double ut11 = 0.0, ut12 = 0.0;
        Ut1JulianDate(day, t, ut11, ut12);
        return DayCountOf(t);
    }
    if (!(day.day0 >= FIRST_WHOLE_SECOND_DAY)) return DayCountOf(t);
    return UtcDayCount{day.day0, (t.tai1 - day.day0) + (t.tai2 - day.tai_minus_utc / DAY)};
}

std::string FormatUtc(const TimePoint& t, int decimals) {
    double utc1 = 0.0, utc2 = 0.0;
    UtcJulianDate(t, utc1, utc2);
    // ERFA's formatting spreads only a whole leap second over its day, not
    // the steps of TAI - UTC by a fraction of a second of 1961-68, so a time
    // of such a day would print up to 0.1 s away from the time it was read
    // as. It is given the seconds of the day over 86,400 instead.
    const UtcDayCount count = DayCountOf(t);
    if (const double step = DayStep(count.day); step != 0.0 && std::fabs(step) < 0.5) {
        utc1 = count.day;
        utc2 = count.fraction;
    }
    int year = 0, month = 0, day = 0, hmsf[4] = {0, 0, 0, 0};
    eraD2dtf("UTC", decimals, utc1, utc2, &year, &month, &day, hmsf);
    char text[64];
    if (decimals > 0)
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%0*dZ", year, month, day,
                      hmsf[0], hmsf[1], hmsf[2], decimals, hmsf[3]);
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", year, month, day,
                      hmsf[0], hmsf[1], hmsf[2]);
    return text;
}

TimePoint AddSeconds(const TimePoint& t, double seconds) {
    return Normal(t.tai1, t.tai2 + seconds / DAY);
}

TimePoint AddUtcSeconds(const TimePoint& t, double seconds) {
    // Whole days go to the day's Julian date (exact: x.5 plus a whole
    // number); the rest to the fraction, which is then brought back into
    // [0, 1) so that FromDayCount scales it by the length of its own day.
    UtcDayCount count = DayCountOf(t);
    const double days = std::floor(seconds / DAY);
    count.day += days;
    count.fraction += (seconds - days * DAY) / DAY;
    const double carry = std::floor(count.fraction);
    count.day += carry;
    count.fraction -= carry;
    return FromDayCount(count);
}

double SecondsBetween(const TimePoint& from, const TimePoint& to) {
    // Subtracting the large parts from each other first keeps the precision of the small ones.
    return ((to.tai1 - from.tai1) + (to.tai2 - from.tai2)) * DAY;
}

double UnixSeconds(const TimePoint& t) {
    double utc1 = 0.0, utc2 = 0.0;
    UtcJulianDate(t, utc1, utc2);
    // 2440587.5 is the Julian date of 1970-01-01T00:00:00. ERFA's quasi date fits a day with a
    // leap second into one unit, so on such a day these seconds run slightly slow.
    return ((utc1 - 2440587.5) + utc2) * DAY;
}

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and
// back (the civil-day algorithms on eras of 400 years).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
}

// TAI - UTC at 0h of the UTC date of t; false where ERFA gives none.
bool TaiMinusUtcOfDate(const TimePoint& t, double& dat) {
    double utc1 = 0.0, utc2 = 0.0;
    UtcJulianDate(t, utc1, utc2);
    int year = 0, month = 0, day = 0;
    double fd = 0.0;
    return eraJd2cal(utc1, utc2, &year, &month, &day, &fd) == 0 &&
           eraDat(year, month, day, 0.0, &dat) >= 0;
}

}  // namespace

bool SteadyUtc(const TimePoint& from, const TimePoint& to) {
    const double span = SecondsBetween(from, to);
    if (!(span >= 0.0) || span > 400.0 * 86400.0) return false;
    double dat_from = 0.0, utc1 = 0.0, utc2 = 0.0;
    UtcJulianDate(from, utc1, utc2);
    if (!(utc1 + utc2 >= 2441317.5) || !TaiMinusUtcOfDate(from, dat_from)) return false;  // 1972
    for (double s = 43200.0;; s += 43200.0) {
        double dat = 0.0;
        if (!TaiMinusUtcOfDate(AddSeconds(from, s), dat) || dat != dat_from) return false;
        if (s > span + 86400.0 + 60.0) return true;
    }
}

// Why the quick label is FormatUtc's: from 1972 on, with one TAI - UTC (a
// whole number of seconds) over the window, UTC advances with TAI second for
// second and its calendar has days of 86,400 s, so the instant from + s has
// the UTC of from plus s on that calendar. from's label to the microsecond
// ends in "000": its UTC lies within 0.5 us of a whole millisecond F (and the
// rounding of ERFA's conversions is some 1e-11 s). So from + s lies within
// 0.5 us (and a little) of F + 1000 s ms; where 1000 s is more than 1 us
// (1e-3 of its unit) from a half-millisecond, the instant rounds to the
// millisecond as F + 1000 s does, k ms from F, and the label is F + k ms
// written out. An s nearer a half-millisecond takes FormatUtc.
UtcLabels UtcLabelsFor(const TimePoint& from, const TimePoint& to) {
    UtcLabels labels{from, false, 0, SecondsBetween(from, to)};
    const std::string text = FormatUtc(from, 6);  // YYYY-MM-DDTHH:MM:SS.ffffffZ
    if (text.size() != 27 || text.compare(23, 4, "000Z") != 0) return labels;
    int v[7] = {0, 0, 0, 0, 0, 0, 0};
    const int at[7] = {0, 5, 8, 11, 14, 17, 20}, width[7] = {4, 2, 2, 2, 2, 2, 3};
    for (int k = 0; k < 7; ++k)
        if (!Digits(text, static_cast<size_t>(at[k]), width[k], v[k])) return labels;
    if (v[0] < 1972 || v[5] > 59 || !SteadyUtc(from, to)) return labels;
    const long long days = DaysFromCivil(v[0], static_cast<unsigned>(v[1]), static_cast<unsigned>(v[2]));
    labels.from_ms = ((days * 24 + v[3]) * 60 + v[4]) * 60000LL + v[5] * 1000LL + v[6];
    labels.whole_ms = true;
    return labels;
}

std::string UtcLabel(const UtcLabels& labels, double seconds) {
    if (labels.whole_ms && seconds >= 0.0 && seconds <= labels.span) {
        const double x = seconds * 1000.0, ms = std::nearbyint(x);
        if (std::fabs(x - ms) < 0.5 - 1e-3) {
            const long long at = labels.from_ms + static_cast<long long>(ms);
            const long long day = at / 86400000LL;  // at >= 0 from 1972 on
            long long rest = at - day * 86400000LL;
            long long year = 0;
            unsigned month = 0, date = 0;
            CivilFromDays(day, year, month, date);
            if (year <= 9999) {
                const int milli = static_cast<int>(rest % 1000);
                rest /= 1000;
                const int second = static_cast<int>(rest % 60);
                rest /= 60;
                const int hour = static_cast<int>(rest / 60), minute = static_cast<int>(rest % 60);
                char text[24] = "0000-00-00T00:00:00.000";
                const auto put = [&](int at, int width, int value) {
                    for (int k = at + width - 1; k >= at; --k, value /= 10)
                        text[k] = static_cast<char>('0' + value % 10);
                };
                put(0, 4, static_cast<int>(year));
                put(5, 2, static_cast<int>(month));
                put(8, 2, static_cast<int>(date));
                put(11, 2, hour);
                put(14, 2, minute);
                put(17, 2, second);
                put(20, 3, milli);
                return std::string(text, 23) + "Z";
            }
        }
    }
    return FormatUtc(AddSeconds(labels.from, seconds), 3);
}
