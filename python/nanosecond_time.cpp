#include "nanosecond_time.h"

#include <erfa.h>

namespace {

constexpr double UNIX_EPOCH_JD = 2440587.5;

}  // namespace

// Whole days and nanoseconds of the day of a time in nanoseconds.
void SplitDay(std::int64_t ns, std::int64_t& day, std::int64_t& rest) {
    day = ns / NS_PER_DAY;
    rest = ns % NS_PER_DAY;
    if (rest < 0) {
        rest += NS_PER_DAY;
        --day;
    }
}

// The time point of UTC midnight of a day counted from 1970-01-01.
TimePoint Midnight(std::int64_t day) {
    return FromUtcJulianDate(UNIX_EPOCH_JD + static_cast<double>(day), 0.0);
}

// The civil date of a day counted from 1970-01-01 (proleptic Gregorian).
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// The time point of a time in nanoseconds, made as the command line makes
// that of the same time written out (ParseUtc), so that a window given here
// and on the command line is the same to the last bit.
bool FromNanoseconds(std::int64_t ns, TimePoint& t, std::string& error) {
    if (ns == NAT) {
        error = "the time is not a time (NaT)";
        return false;
    }
    std::int64_t day = 0, rest = 0;
    SplitDay(ns, day, rest);
    int year = 0, month = 0, mday = 0;
    CivilFromDays(day, year, month, mday);
    if (year < 1960) {
        error = "years before 1960 have no leap-second table";
        return false;
    }
    if (year > 9999) {
        error = "years after 9999 cannot be written";
        return false;
    }
    const std::int64_t whole = rest / 1000000000LL;
    double fraction = 0.0, scale = 0.1;
    std::int64_t digits = rest % 1000000000LL;
    for (std::int64_t unit = 100000000LL; unit > 0; unit /= 10, scale /= 10.0) {
        fraction += static_cast<double>(digits / unit) * scale;
        digits %= unit;
    }
    double utc1 = 0.0, utc2 = 0.0;
    if (eraDtf2d("UTC", year, month, mday, static_cast<int>(whole / 3600), static_cast<int>(whole / 60 % 60),
                 static_cast<double>(whole % 60) + fraction, &utc1, &utc2) < 0) {
        error = "the time cannot be converted";
        return false;
    }
    t = FromUtcJulianDate(utc1, utc2);
    return true;
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The nanoseconds of a time point; a time inside a leap second comes out in
// the first second of the next day, as NumPy counts.
std::int64_t ToNanoseconds(const TimePoint& t) {
    double utc1 = 0.0, utc2 = 0.0;
    UtcJulianDate(t, utc1, utc2);
    int year = 0, month = 0, day = 0, hmsf[4] = {0, 0, 0, 0};
    if (eraD2dtf("UTC", 9, utc1, utc2, &year, &month, &day, hmsf) < 0) return NAT;
    const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    return days * NS_PER_DAY + ((hmsf[0] * 60LL + hmsf[1]) * 60LL + hmsf[2]) * 1000000000LL + hmsf[3];
}

