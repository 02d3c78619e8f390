// The uniform generator of the run and the processes built on it.
#include "coding/random.h"

#include <cmath>

void UniformRandom(int32_t seed, int32_t& next, Real6& u) {
    long double x = seed;
    const long double y = x * 16807.0L;
    // Exact in extended precision: |y| < 2^46 and the quotient is never
    // within rounding distance of an integer it does not equal.
    x = y - truncl(y / 2147483647.0L) * 2147483647.0L;
    const Real6 state = Store6(x);
    u = Store6(state * 4.656613E-10L);
    next = TruncToInt32(state);
}

void GaussRandom(int32_t& IX, Real6 sigma, Real6 mean, Real6& g) {
    Real6 s = Store6(0.0L);
    for (int i = 0; i < 12; ++i) {
        int32_t next;
        Real6 u;
        UniformRandom(IX, next, u);
        IX = next;
        s = Store6(s + u);
    }
    const long double centred = s - 6.0L;
    g = Store6(centred * sigma + mean);
}

void GaussMarkov(Real6 sigma, int32_t& IX, Real6 rho, Real6& x, int32_t n) {
    const Real6 zero = Store6(0.0L);
    if (n <= 1) GaussRandom(IX, sigma, zero, x);
    Real6 e;
    GaussRandom(IX, sigma, zero, e);
    const long double kept = rho * x;
    // |rho| > 1 makes the root invalid: the run stops with status 207.
    const long double spread = sqrtl(1.0L - rho * rho);
    const long double fresh = spread * e;
    x = Store6(kept + fresh);
}

void RiceMarkov(Real6 sigma, int32_t& IX, Real6 rho, Real6 c, Real6& out,
                int32_t n, Real6& x1, Real6& x2) {
    GaussMarkov(sigma, IX, rho, x1, n);
    GaussMarkov(sigma, IX, rho, x2, n);
    const long double inphase = c + x1;
    const long double power = inphase * inphase + x2 * x2;
    out = Store6(sqrtl(power));
}

Real6 RealMod(Real6 x, Real6 y) {
    const long double whole = truncl(x / y);
    return Store6(x - whole * y);
}
