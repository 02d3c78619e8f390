// Sums of a constant weight on the 40-bit grid: what n additions
// s := Store6(s + w) give, in a few steps per binade instead of n.
#pragma once

#include <cstdint>

#include "base/parameters.h"

// s := Store6(s + w) repeated n times, for s >= 0 and w > 0; the result is
// exactly the plain loop's.
Real6 AddWeightTimes(Real6 s, Real6 w, int64_t n);
