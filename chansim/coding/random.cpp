// The uniform generator of the run and the processes built on it.
#include "coding/random.h"

#include <cmath>

void UniformRandom(int32_t seed, int32_t& next, Real6& u) {
    // x := y - Int(y / 2147483647) * 2147483647 with y = 16807 * seed. In
    // extended precision every step of this is exact (|y| < 2^46, and the
    // quotient lies at least 1/2147483647 away from any integer it is not
    // equal to), so it is the integer remainder with the sign of y: formed
    // here in 64-bit integers. The state is an integer below 2^31 in
    // magnitude, stored exactly.
    const int64_t y = int64_t{seed} * 16807;
    next = static_cast<int32_t>(y % 2147483647);
    const long double x = next;
    u = Store6(x * 4.656613E-10L);
}

namespace {

// Set once before the run, read by every Gaussian draw.
GaussianForm gaussian_form = GaussianForm::kSum12;

}  // namespace

void SetGaussianForm(GaussianForm form) { gaussian_form = form; }
GaussianForm CurrentGaussianForm() { return gaussian_form; }

void NormalRandom(int32_t& IX, Real6 sigma, Real6 mean, Real6& g) {
    int32_t x1, x2;
    Real6 unused;
    UniformRandom(IX, x1, unused);
    IX = x1;
    UniformRandom(IX, x2, unused);
    IX = x2;
    if (x1 == 0) {
        g = mean;
        return;
    }
    const long double kModulus = 2147483647.0L;
    const long double kTwoPi = 6.283185307179586476925286766559L;
    const long double u1 = std::fabs(static_cast<long double>(x1)) / kModulus;
    const long double u2 = std::fabs(static_cast<long double>(x2)) / kModulus;
    const long double radius = sqrtl(-2.0L * logl(u1));
    const long double z = radius * cosl(kTwoPi * u2);
    g = Store6(z * sigma + mean);
}

void GaussRandom(int32_t& IX, Real6 sigma, Real6 mean, Real6& g) {
    if (gaussian_form == GaussianForm::kNormal) {
        NormalRandom(IX, sigma, mean, g);
        return;
    }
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
