// The grammar of a configuration record's name and value, for a caller that
// reads or writes records outside the engine (the command line, a sweep's
// values and tables, a job folder's point files); the reading itself is
// engine/config.h's.
#pragma once

#include <string>

// Whether an entry that takes an integer (JU, NS, M, IX, V[i]) can hold the
// value: it must round to a 32-bit signed integer.
bool FitsInt32(long double value);

// For an ignored name: the known name it differs from only by blanks or
// letter case ("JU " and "ju" give "JU", "v[8]" gives "V[8]"); empty when
// there is none.
std::string NearKnownName(const char* name, int length);

// "NAME=VALUE" with a name of the tables in its array form (A[151]=VALUE);
// any other text as it is.
std::string ArrayFormOfAssignment(const std::string& text);

// Name of a record for a message: printable ASCII as it stands, other
// bytes as escapes (a blank stays a blank, a line break is "\n").
std::string PrintableName(const char* name, int length);

// The value grammar: leading spaces, then exactly one decimal number
// (sign, digits with an optional point and fraction, at least one digit,
// optional exponent below 5000 in magnitude) and nothing after it. On
// success gives the correctly rounded extended value; false for any other
// text and for a number beyond the extended range.
bool ParseConfigValue(const char* text, int length, long double& value);

// What the reader makes of the name of a "NAME=VALUE" record.
struct AssignmentName {
    std::string name;       // the name as the reader keeps it (cut to the longest name text)
    std::string printable;  // the same for a message (PrintableName)
    bool ignored = false;   // the value is a number and the reader ignores the name
};
// False when the text has no "=". A NAME of a model table's entry stands
// for that entry, as on the command line.
bool NameOfAssignment(const std::string& text, AssignmentName& out);
