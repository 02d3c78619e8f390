// The configuration file "diplom.ini": records "@name=value;" anywhere in a
// stream of bytes, everything outside them ignored.
#pragma once

#include "control/parameters.h"

// Longest name or value text a record may carry (a longer name is cut, a
// longer value is refused).
constexpr int kConfigTextLength = 255;

// Sets V, A and B of the store to zero, then reads "diplom.ini" from the
// working directory into it, showing each name on row 1 of the screen.
// A bad value or name writes its message, waits for a key and ends the
// program with status 1; a missing file, or one that is not a regular file
// (a directory, a FIFO, a device), ends it with 103, a file ending inside a
// record with 100.
void ReadConfiguration(ParameterStore& P);

// The value grammar: leading spaces, then exactly one decimal number
// (sign, digits with an optional point and fraction, at least one digit,
// optional exponent below 5000 in magnitude) and nothing after it. On
// success gives the correctly rounded extended value; false for any other
// text and for a number beyond the extended range.
bool ParseConfigValue(const char* text, int length, long double& value);

// The index text of "V[i]", "A[i]" or "B[i]": leading spaces, then a signed
// decimal integer using the whole text, in 1..limit.
bool ParseConfigIndex(const char* text, int length, int limit, int& index);
