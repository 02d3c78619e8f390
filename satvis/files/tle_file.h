// Two-line element set files: one or more satellites, each as two lines
// ("1 ..." and "2 ...") or three with a name line before them. Every line's
// checksum (column 69: the sum of its digits, a minus counting 1, modulo 10)
// and every field's form and range are checked; the first bad line gives one
// message naming the file, the line and the field, e.g.
//   iss.tle, line 3: checksum: the line sums to 7, column 69 says 4
// Blank lines, and lines that begin with '#', are skipped. Text after
// column 69 is ignored.
#pragma once

#include <string>
#include <vector>

#include "sgp4/sgp4.h"

struct TleRecord {
    std::string name;         // name line, trimmed ("" for a two-line set)
    std::string designator;   // international designator, e.g. "98067A"
    int first_line;           // file line of the "1" line
    int epoch_year;           // four digits (two-digit years 57..99 are 19xx)
    double epoch_day;         // day of the year with fraction, 1.0 = Jan 1 00:00 UTC
    double epoch_jd_day;      // epoch as a two-part Julian date (UTC):
    double epoch_jd_fraction; //   a day boundary (x.5) and the fraction of the day
    Sgp4Elements elements;    // angles in radians, mean motion in rad/min
    double revolutions_per_day;
};

struct TleReadOptions {
    bool check_checksums = true;  // the verification set has edited lines without
};

// Reads every element set of the file. False, with error set to the one-line
// message, on the first fault (unreadable file, no element set at all, a bad
// line); sets is then to be ignored.
bool ReadTleFile(const std::string& path, const TleReadOptions& options,
                 std::vector<TleRecord>& sets, std::string& error);

// Parses one element set from its two lines; where names the source for the
// message ("FILE, line N"), line_number is the file line of line 1.
bool ParseTle(const std::string& where_file, int line_number, const std::string& line1,
              const std::string& line2, const TleReadOptions& options, TleRecord& record,
              std::string& error);

// Picks one set by catalogue number ("25544", "5") or by name (exact, then
// without regard to case). False, with error set, when none or, by name,
// several different satellites match.
bool SelectSatellite(const std::vector<TleRecord>& sets, const std::string& key,
                     const std::string& path, TleRecord& chosen, std::string& error);
