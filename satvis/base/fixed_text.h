// Fixed-point decimal text of a double, the bytes of printf's "%.*f" (in
// the default rounding mode) without going through printf: the tables of
// tracks and schedules write hundreds of thousands of such numbers.
#pragma once

#include <string>

// Appends value with decimals digits after the point (0 to 9), exactly as
// snprintf's "%.*f" writes it: the exact binary value rounded to the nearest
// multiple of 10^-decimals, a tie to the even last digit, with the sign of a
// negative value (or -0) kept even when it rounds to zero. Values that are
// not finite, of 2^53 or more in magnitude, or other decimals go through
// snprintf itself.
void AppendFixed(std::string& out, double value, int decimals);
std::string FixedText(double value, int decimals);
