// Two-line element set files: one or more satellites, each as two lines
// ("1 ..." and "2 ...") or three with a name line before them. Every line's
// checksum (column 69: the sum of its digits, a minus counting 1, modulo 10)
// and every field's form and range are checked; a bad line gives one
// message naming the file, the line and the field, e.g.
//   iss.tle, line 3: checksum: the line sums to 7, column 69 says 4
// The strict reading stops at the first; the lenient one leaves the damaged
// set out and reads on.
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

// A set left out by the lenient reading: the file line it starts on, the
// one-line message (as the strict reading gives it), the catalogue number
// its line names (-1 when unreadable), the name line before it, and what
// is left out in words ("this set is left out", "this line is left out").
struct TleSkipped {
    int line;
    std::string message;
    long catalogue;
    std::string name;
    const char* left_out;
};

// Reads every sound element set of the file and leaves out each damaged one
// (a bad checksum, a field out of range, a line of another satellite, a
// stray line), one entry of skipped each. False, with error set, when the
// file cannot be read or holds no sound set at all (error is then the
// first fault, or "no element set in the file").
bool ReadTleFileLenient(const std::string& path, const TleReadOptions& options,
                        std::vector<TleRecord>& sets, std::vector<TleSkipped>& skipped,
                        std::string& error);

// The two lines of one element set and where they come from: file names
// the source in the messages ("FILE, line N"), first_line is the file line
// of line 1.
struct TleLines {
    const std::string& file;
    int first_line;
    const std::string& line1;
    const std::string& line2;
};

// Parses one element set from its two lines.
bool ParseTle(const TleLines& lines, const TleReadOptions& options, TleRecord& record, std::string& error);

// Picks one set by catalogue number ("25544", "5") or by name (exact, then
// without regard to case). False, with error set, when none or, by name,
// several different satellites match.
bool SelectSatellite(const std::vector<TleRecord>& sets, const std::string& key,
                     const std::string& path, TleRecord& chosen, std::string& error);

// True when the key names more than one satellite: "all", or a comma list.
bool SelectsSeveral(const std::string& key);

// Picks the satellites of a key: "all" (every satellite of the file, its
// last set, in the order of their first sets), or a comma list of numbers
// and names, each as SelectSatellite takes it (a satellite named twice is
// taken once). A key that names a set the lenient reading left out fails
// with that set's message, so that asking for a damaged satellite says why.
struct ElementSetFile {
    const std::string& path;                 // names the file in the messages
    const std::vector<TleRecord>& sets;      // the sets read
    const std::vector<TleSkipped>& skipped;  // those the lenient reading left out
};
bool SelectSatellites(const ElementSetFile& file, const std::string& key, std::vector<TleRecord>& chosen,
                      std::string& error);
