// The orbit data file "orbita.dat": the satellite's orbit, the antennas, the
// time grid of the tables and the zone search settings, one value per fixed
// line; every other line is free text and is skipped unread.
#pragma once

#include <cstdio>

#include "base/records.h"

// The single-precision value nearest pi: turns degrees into radians and,
// for the report, radians back into degrees.
constexpr float SINGLE_PI = 3.14159274f;

// x * pi / 180: the product first, both steps in extended precision, rounded
// once to float.
float DegToRad(const float& x);
// x * 180 / pi in the same way.
float RadToDeg(const float& x);

constexpr const char* ORBIT_FILE_NAME = "orbita.dat";
constexpr int ORBIT_FILE_LAST_LINE = 55;

// One line of text: what reading, skipping and the error reports need.
constexpr int ORBIT_ERROR_SIZE = 400;
struct OrbitFile {
    std::FILE* stream;
    const char* name;              // as given to ReadOrbitFile
    int line;                      // number of the last line read (0 before the first)
    char error[ORBIT_ERROR_SIZE];  // one-line report of the failure, "" if none
};

// Reads and discards the next n lines (n < 1 reads nothing). False, with
// file.error set, when the file ends or a read fails first.
bool SkipLines(OrbitFile& file, int n);

// Reads the next line as a value line: its first item, after blanks and
// tabs, up to a blank, a tab, a comma or the line end, must be a decimal
// number (sign, digits with an optional point, an optional E or D exponent);
// it is converted straight to the nearest float. False, with file.error set
// naming the file and the line, when there is no line, no item, the item is
// not such a number or lies beyond the range of a float.
bool ReadValue(OrbitFile& file, float& value);

// Fills the four records from the named file (normally ORBIT_FILE_NAME).
// Nothing is range-checked here. On failure returns false and error holds a
// one-line report naming the file, the line and the reason; the records are
// then partly filled and must not be used.
bool ReadOrbitFile(const char* name, OrbitRecords& records, char (&error)[ORBIT_ERROR_SIZE]);
