// Why one binade needs only a few real additions. Let s lie in
// [2^e, 2^(e+1)), so that s = k * u with u = 2^(e-39), the unit of the 40-bit
// grid there, and let the exact sum s + w also stay below 2^(e+1). The
// extended addition rounds s + w to the 64-bit grid of that binade, whose
// unit is u * 2^-24; s is a multiple of that unit with its last bit 0 (a
// multiple of u), so the rounded sum is s + w', where w' is w rounded to the
// same unit, ties to even decided by w's bits alone: w' does not depend on
// k. (A sum that rounds up to 2^(e+1) itself is the same s + w', 2^(e+1)
// lying on the grid.) The store then rounds s + w' to a multiple of u, half
// away from zero; since s is a multiple of u that rounding only looks at
// w' / u, so it gives s + d with d = Round(w' / u) * u, again the same for
// every k. Hence, within one binade and while the exact s + w stays below
// 2^(e+1), every addition adds the same d: j of them add j * d, and
// s + j * d is a multiple of u below 2^(e+1), held exactly in long double.
// d = 0 (w below half a unit) means the sum never moves again.
#include "coding/weight_sums.h"

#include <cmath>

Real6 AddWeightTimes(Real6 s, Real6 w, int64_t n) {
    while (n > 0) {
        if (s.v == 0.0L) {
            s = Store6(s + w);
            --n;
            continue;
        }
        int e = 0;
        std::frexp(s.v, &e);  // s in [2^(e-1), 2^e)
        const long double top = std::ldexp(1.0L, e);
        // The increment of this binade, from one real addition.
        const Real6 next = Store6(s + w);
        --n;
        const long double d = next.v - s.v;  // exact: both on the grid of u
        if (!(top - s.v > w.v)) {           // s + w left the binade: that step was a plain one
            s = next;
            continue;
        }
        if (d == 0.0L) return s;            // the sum stays where it is
        s = next;
        // Steps j = 0, 1, ... from s + j * d are of the binade's kind while
        // top - (s + j * d) > w. Take a count a little short of the bound
        // (the bound is only estimated in long double) and check its last
        // step exactly; the remaining few go one by one.
        const long double room = (top - s.v - w.v) / d;
        if (!(room > 2.0L)) continue;
        int64_t j = static_cast<int64_t>(std::floor(room)) - 1;
        if (j > n) j = n;
        if (j <= 0) continue;
        const long double last_start = s.v + static_cast<long double>(j - 1) * d;
        if (!(top - last_start > w.v)) continue;  // not proven: go one by one
        s = Real6{static_cast<double>(s.v + static_cast<long double>(j) * d)};  // 40 bits: exact
        n -= j;
    }
    return s;
}
