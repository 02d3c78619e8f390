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
    const std::string rest = text.substr(19, text.size() - 20);
    if (!rest.empty()) {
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
    if (eraTaiutc(t.tai1, t.tai2, &utc1, &utc2) < 0) {
        utc1 = t.tai1;
        utc2 = t.tai2;
    }
}

TimePoint FromUtcJulianDate(double utc1, double utc2) {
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
    day.known = true;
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
    return ((to.tai1 - from.tai1) + (to.tai2 - from.tai2)) * DAY;
}

double UnixSeconds(const TimePoint& t) {
    double utc1 = 0.0, utc2 = 0.0;
    UtcJulianDate(t, utc1, utc2);
    return ((utc1 - 2440587.5) + utc2) * DAY;
}
