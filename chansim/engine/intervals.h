// Confidence intervals of an event rate estimated from integer counts.
#pragma once

#include <cstdint>

struct RateInterval {
    long double low = 0.0L;
    long double high = 1.0L;
};

// Two-sided 95 % normal quantile (the z of the interval).
inline constexpr long double kZ95 = 1.959963984540054L;

// Wilson score interval at 95 % for `events` occurrences in `trials`
// independent trials. It stays inside [0, 1], is not degenerate at 0 or
// `trials` events, and keeps close to its nominal coverage for small counts.
// With no trials nothing is known: [0, 1].
RateInterval WilsonInterval95(int64_t events, int64_t trials);
