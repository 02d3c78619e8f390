// The configuration file "diplom.ini": records "@name=value;" anywhere in a
// stream of bytes, everything outside them ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/screen_text.h"
#include "base/model_table.h"
#include "base/parameters.h"
#include "base/stops.h"
#include "engine/record_values.h"

// Longest name or value text a record may carry (a longer name is cut, a
// longer value is refused).
constexpr int kConfigTextLength = 255;

// Where the configuration comes from and how the reading shows itself.
struct ConfigInput {
    const char* path = "diplom.ini";              // the configuration file (its name in messages)
    const std::string* text = nullptr;             // the configuration's bytes, read instead of the file
    const std::vector<std::string>* extra = nullptr;  // "NAME=VALUE" records read after the file
    bool show_reading = true;                      // the reading line on row 1 of the screen
    bool warn_near_names = true;                   // warn of ignored names close to a known one
    bool name_missing_file = true;                 // the stop line names the file and the reason
                                                   // (the plain run keeps its bare line)
    GaussianForm gaussian = GaussianForm::kSum12;  // the run's Gaussian draw (--noise), into A
    // Where the reading line and the messages go, with its switch for the
    // messages of errors; the caller writes it out. None: they are not kept.
    ConsoleText* screen = nullptr;
};

// Sets V, A and B of the store to zero, then reads the configuration file
// into it, showing each name on row 1 of the screen, then the extra records
// in their order, as if they stood at the end of the file. A bad value or
// name shows its message and the request for a key and returns the error
// (status 1, waiting for the key, the record's line); a missing file, or
// one that is not a regular file (a directory, a FIFO, a device), returns
// the stop 103 with the reason, a file ending inside a record 100, a value
// too large to store 205, an integer entry that does not fit 207 (naming
// the record). An ignored record whose name differs from a known one only
// by blanks or letter case gets one warning line on standard error.
[[nodiscard]] RunStop ReadConfiguration(ParameterStore& P, const ConfigInput& input);
// The plain run: "diplom.ini" in the working directory, no extra records.
[[nodiscard]] RunStop ReadConfiguration(ParameterStore& P);

// One "@name=value;" record as read: the name cut to the longest text, the
// value kept one byte longer so that an over-long value is seen.
struct ConfigRecord {
    char name[kConfigTextLength];
    int name_length = 0;
    char value[kConfigTextLength + 1];
    int value_length = 0;
    int64_t line = 0;  // line of the "@" in the file, from 1; 0 for an extra record
    // For an extra record given by an entry's name (noise_deviation=0.3):
    // that entry; the record's name is then its array form (A[151]).
    const ParameterName* named = nullptr;
};

// What a record does to the store.
// kTooLarge: a valid number whose magnitude rounds above the largest
// Real6; storing it stops the run with the overflow status 205.
enum class RecordKind { kJU, kNS, kM, kIX, kV, kA, kB, kIgnored, kBadValue, kBadName, kTooLarge };
struct RecordMeaning {
    RecordKind kind = RecordKind::kIgnored;
    int index = 0;      // entry of V, A or B
    Real6 value{0.0L};  // the number, rounded to Real6
    long double number = 0.0L;  // the number before the rounding
};

// The record rules of the reader, with no message and no stop: the value
// is checked first (a bad value wins over a bad name), then the four exact
// scalar names, then "V", "A" or "B" with an index, and anything else is
// ignored.
void ClassifyRecord(const ConfigRecord& record, RecordMeaning& meaning);

// Splits "NAME=VALUE" at its first "=" into a record, kept as the reader
// keeps one read from the file (a long name cut, a long value kept long
// enough to be refused); false when there is no "=". A NAME that is the
// name of an entry in a model family's table (noise_deviation, channel_type)
// stands for that entry: the record is made as for A[151]=VALUE, V[7]=VALUE.
// Records of the file have no such names.
bool RecordFromAssignment(const std::string& text, ConfigRecord& record);
// Opens and reads a configuration file record by record for a listing:
// every record with its line, until the end of the file. `ends_inside` is
// set when the file ends inside a record (the run would stop with 100).
// False with the reason when the file cannot be opened (or is not a
// regular file).
bool ReadRecordList(const char* path, std::vector<ConfigRecord>& records, bool& ends_inside,
                    std::string& error);
// The same for a configuration's bytes held in memory (as a link made from
// a text reads them): it cannot fail to open.
void ReadRecordList(const std::string& text, std::vector<ConfigRecord>& records, bool& ends_inside);
// The same of input.path or, when given, input.text (the other fields of
// input are not read).
bool ReadRecordList(const ConfigInput& input, std::vector<ConfigRecord>& records, bool& ends_inside,
                    std::string& error);

// What the reading shows on row 1 of the screen when the screen is not a
// terminal (the code page 866 bytes a plain run's standard output begins
// with): for every record of the file (or input.text) and then of
// input.extra, a carriage return, four blanks, the reading label and the
// record's name; then the same move and the line saying that everything
// was read. False with the reason when the file cannot be opened or ends
// inside a record (the reading then stops before that line).
bool ReadingScreenText(const ConfigInput& input, std::string& text, std::string& error);

// The index text of "V[i]", "A[i]" or "B[i]": leading spaces, then a signed
// decimal integer using the whole text, in 1..limit.
bool ParseConfigIndex(const char* text, int length, int limit, int& index);
