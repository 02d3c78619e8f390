// The code-dimension checks before the run and the result report after it
// (engine/report.h).
#pragma once

#include <string>

#include "base/screen_text.h"
#include "base/parameters.h"
#include "base/stops.h"
#include "engine/report.h"

// Tests NS, JU and the code type V[2] and adjusts them (code type 5 runs as
// type 4, a code of more than 16 words is cut to 16). A failed test writes
// the parameter-error report and returns the error (status 1). JU <= 0
// with code types 1, 2 and 6 stops in the logarithm (200 for 0, 207 below).
// The message of refused dimensions goes into `screen` (when its switch
// shows errors), which the caller writes out.
[[nodiscard]] RunStop CheckParameters(ParameterStore& P, ConsoleText& screen);

// The tests and the adjustment of CheckParameters on their own, with no
// message and no stop (a listing of the configuration uses them). The
// logarithm tests with JU <= 0 give false (and raise the flag that
// CheckParameters turns into its stop).
bool CodeDimensionsAccepted(const ParameterStore& P);
void AdjustCodeDimensions(ParameterStore& P);

// Where CheckParameters stops in the logarithm of a JU <= 0 (code types 1,
// 2 and 6, within the size tests before it): the status (200 for 0, 207
// below) and a text naming the entry, "in the code-dimension checks:
// log2 of JU = 0"; 0 when it does not.
int CodeCheckStop(const ParameterStore& P, std::string& text);

// Fixed-point text of x with 7 decimals, right-aligned in 15 characters
// (longer when the number needs it), rounded half away from zero on the
// exact value of x. Returns the length written into out.
constexpr int kFixedTextSize = 64;
int FormatFixed15_7(long double x, char (&out)[kFixedTextSize]);
