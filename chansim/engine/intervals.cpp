// Wilson score interval:
//   centre = (k + z^2/2) / (n + z^2)
//   half   = z / (n + z^2) * sqrt(k (n - k) / n + z^2 / 4)
// evaluated in long double. At k = 0 the low end is exactly 0 and at k = n
// the high end exactly 1; rounding is not allowed to push either end outside
// [0, 1].
#include "engine/intervals.h"

#include <cmath>

RateInterval WilsonInterval95(int64_t events, int64_t trials) {
    RateInterval r;
    if (trials <= 0 || events < 0 || events > trials) return r;
    const long double n = static_cast<long double>(trials);
    const long double k = static_cast<long double>(events);
    const long double z2 = kZ95 * kZ95;
    const long double denominator = n + z2;
    const long double centre = (k + z2 / 2.0L) / denominator;
    const long double half =
        kZ95 / denominator * std::sqrt(k * (n - k) / n + z2 / 4.0L);
    r.low = events == 0 ? 0.0L : std::fmax(0.0L, centre - half);
    r.high = events == trials ? 1.0L : std::fmin(1.0L, centre + half);
    return r;
}
