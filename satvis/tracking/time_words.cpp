/*
 * Reads the short texts for times and durations and writes the countdown text. Absolute times end
 * in ParseUtc: the clock's reading is printed as UTC text and parsed back, and a date alone gets
 * its midnight first. Offsets from now go through ParseDuration and then AddUtcSeconds. No state
 * is kept: the present is an argument of ParseTimeWord, so one reading can serve a whole run.
 */
#include "tracking/time_words.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Checks the shape only, so 2026-02-30 passes here and is left to ParseUtc to refuse. The length
// test comes first because it makes positions 4 and 7 valid.
bool IsDateAlone(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (size_t k = 0; k < text.size(); ++k)
        if (k != 4 && k != 7 && !std::isdigit(static_cast<unsigned char>(text[k]))) return false;
    return true;
}

}  // namespace

bool WallClockNow(TimePoint& now, std::string& error) {
    timespec clock{};
    if (::clock_gettime(CLOCK_REALTIME, &clock) != 0) {
        error = "the clock cannot be read";
        return false;
    }
    std::tm parts{};
    if (::gmtime_r(&clock.tv_sec, &parts) == nullptr) {
        error = "the clock's time cannot be turned into UTC";
        return false;
    }
    char text[96];
    // tm_year counts from 1900 and tm_mon from 0. A second of 60 is written as 59, and nanoseconds
    // are cut to microseconds: 123456789 becomes .123456.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06ldZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min,
                  parts.tm_sec > 59 ? 59 : parts.tm_sec, clock.tv_nsec / 1000L);
    return ParseUtc(text, now, error);
}

bool ParseDuration(const std::string& text, double& seconds, std::string& error) {
    const std::string reason = "'" + text +
                               "' is not a duration such as 90s, 45m, 2h, 1d, 1d12h or a number "
                               "of seconds";
    if (text.empty()) {
        error = reason;
        return false;
    }
    double total = 0.0;
    size_t pos = 0;
    bool bare = false;
    while (pos < text.size()) {
        // A decimal number without sign or exponent, then its unit.
        size_t end = pos;
        int digits = 0, points = 0;
        while (end < text.size() &&
               (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.')) {
            if (text[end] == '.') ++points; else ++digits;
            ++end;
        }
        // A leading sign or a lone point gives no digits and fails here. The limit of 15
        // characters keeps the number well within the range of a double.
        if (digits == 0 || points > 1 || end - pos > 15) {
            error = reason;
            return false;
        }
        const double value = std::strtod(text.substr(pos, end - pos).c_str(), nullptr);
        double unit = 1.0;
        // In "1h30" the 30 reaches the end with pos at 2 and is refused, as it has no unit.
        if (end == text.size()) {
            // A plain number of seconds, alone.
            if (pos != 0) {
                error = reason;
                return false;
            }
            bare = true;
        } else {
            switch (text[end]) {
                case 's': unit = 1.0; break;
                case 'm': unit = 60.0; break;
                case 'h': unit = 3600.0; break;
                case 'd': unit = 86400.0; break;
                default: error = reason; return false;
            }
            ++end;
        }
        // 1d12h adds 86400 and then 43200, giving 129600.
        total += value * unit;
        pos = end;
        if (bare) break;
    }
    if (!std::isfinite(total) || !(total > 0.0) || total > LONGEST_DURATION) {
        error = "'" + text + "' is not a duration above 0 and at most 100 years";
        return false;
    }
    seconds = total;
    return true;
}

bool ParseTimeWord(const std::string& text, const TimePoint& now, TimePoint& t, std::string& error) {
    if (text == "now") {
        t = now;
        return true;
    }
    // A bare "now+" is too short for this branch and gets ParseUtc's message. The sign is applied
    // here because ParseDuration accepts none.
    if (text.compare(0, 3, "now") == 0 && text.size() > 4 && (text[3] == '+' || text[3] == '-')) {
        double seconds = 0.0;
        if (!ParseDuration(text.substr(4), seconds, error)) {
            error = "'" + text + "': " + error;
            return false;
        }
        t = AddUtcSeconds(now, text[3] == '+' ? seconds : -seconds);
        return true;
    }
    if (IsDateAlone(text)) {
        if (ParseUtc(text + "T00:00:00Z", t, error)) return true;
        const std::string full = "'" + text + "T00:00:00Z'";
        // ParseUtc quotes the text with the midnight added, so the text as given is put back into
        // the message.
        if (error.compare(0, full.size(), full) == 0) error = "'" + text + "'" + error.substr(full.size());
        return false;
    }
    return ParseUtc(text, t, error);
}

std::string Countdown(double seconds) {
    if (!(seconds > 0.0)) return "now";
    const long long whole = static_cast<long long>(std::floor(seconds));
    // 7509 gives h = 2, m = 309 / 60 = 5 and s = 9.
    const long long d = whole / 86400, h = whole % 86400 / 3600, m = whole % 3600 / 60,
                    s = whole % 60;
    char text[64];
    if (d > 0)
        std::snprintf(text, sizeof text, "%lldd %02lldh %02lldm", d, h, m);
    else if (h > 0)
        std::snprintf(text, sizeof text, "%lldh %02lldm %02llds", h, m, s);
    else if (m > 0)
        std::snprintf(text, sizeof text, "%lldm %02llds", m, s);
    else
        std::snprintf(text, sizeof text, "%llds", s);
    return text;
}
