// The uniform generator of the run and the processes built on it.
#include "random/random.h"

#include <cmath>

#include "random/uniform_sums.h"
#include "base/cpu_dispatch.h"
#include "base/real6_avx512.h"
#include "base/real6_double.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// GCC 12's AVX-512 headers start some results from a vector that is set
// from itself, which its uninitialised-value warnings report at every use
// of those intrinsics here; every lane the code reads is set.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

void UniformRandom(int32_t seed, int32_t& next, Real6& u) {
    // x := y - Int(y / 2147483647) * 2147483647 with y = 16807 * seed. In
    // extended precision every step of this is exact (|y| < 2^46, and the
    // quotient lies at least 1/2147483647 away from any integer it is not
    // equal to), so it is the integer remainder with the sign of y: formed
    // here in 64-bit integers. The state is an integer below 2^31 in
    // magnitude, stored exactly.
    const int64_t y = int64_t{seed} * 16807;
    next = static_cast<int32_t>(y % 2147483647);
    if (next >= 2048) {
        // The same stored u from one double product, or where that is near a
        // 40-bit midpoint from the integer product (uniform_sums.h); it has
        // 40 significant bits, so the conversion to double is exact.
        double from_product;
        if (UniformFromProduct(static_cast<uint64_t>(next), from_product)) {
            u = Real6{from_product};
            return;
        }
        u = Real6{static_cast<double>(static_cast<int64_t>(UniformUnits(static_cast<uint64_t>(next)))) *
                  0x1p-59};
        return;
    }
    const long double x = next;
    u = Store6(x * 4.656613E-10L);
}

int64_t LargestStateAtMost(Real6 p) {
    // u(x) by the reference's own steps: extended product, then the store.
    const auto draw = [](int64_t x) { return Store6(static_cast<long double>(x) * 4.656613E-10L); };
    int64_t lo = 0;           // u(lo) <= p, or lo = 0
    int64_t hi = 2147483647;  // past the last state
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (draw(mid).v <= p.v)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

namespace {

// g = stored((s - 6) * sigma + mean) for the stored sum s of twelve draws,
// given in units of 2^-59. With mean 0 the draw is one product, (s - 6) *
// sigma, the addition of +0 changing nothing (a zero product of either
// sign gives +0, as its store does). s - 6 is exact in double when its
// TwoSum error is 0 (always, for the sums near 6 that occur), and the
// product then takes the stored-product rule of base/real6_double.h.
// Otherwise the same extended expression as the reference.
inline Real6 FinishGauss(uint64_t units, Real6 sigma, Real6 mean) {
    const double s_d = static_cast<double>(static_cast<int64_t>(units)) * 0x1p-59;  // 40 bits
    const double centred_d = s_d - 6.0;
    uint64_t doubt = static_cast<uint64_t>(mean.v != 0.0) |
                     static_cast<uint64_t>(SumError(s_d, -6.0, centred_d) != 0.0);
    if (doubt == 0) {
        const double product = StoredProduct(centred_d, sigma.v, doubt);
        if (doubt == 0) return Real6{product};
    }
    const long double s = s_d;
    const long double centred = s - 6.0L;
    return Store6(centred * sigma + mean);
}

}  // namespace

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

void GaussRandom(GaussianForm form, int32_t& IX, Real6 sigma, Real6 mean, Real6& g) {
    if (form == GaussianForm::kNormal) {
        NormalRandom(IX, sigma, mean, g);
        return;
    }
    // The sum of the twelve draws in integers when every draw is at least
    // 2^-20 (all but about 1 in 10^5 sums): the same stored value as the
    // loop of the reference (uniform_sums.h).
    uint64_t units;
    int32_t next;
    if (TwelveUniformSum(IX, units, next)) {
        IX = next;
        g = FinishGauss(units, sigma, mean);
        return;
    }
    GaussRandomReference(IX, sigma, mean, g);
}

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

// FinishGauss with mean 0 for eight sums at a time: s - 6 with its TwoSum
// error, the product with sigma, its exact error by a fused multiply-
// subtract (the product of two doubles differs from its rounding by a
// double), the midpoint and range tests and the rounding to 40 bits as in
// base/real6_double.h. A lane in doubt (s - 6 inexact, an inexact
// midpoint, out of range) is done again by FinishGauss itself.
__attribute__((target("avx512f,avx512dq,avx512vl,avx512bw,fma"))) void FinishGaussAvx512(
    const uint64_t units[], int32_t count, Real6 sigma, Real6 g[]) {
    const __m512d scale = _mm512_set1_pd(0x1p-59);
    const __m512d six = _mm512_set1_pd(6.0);
    const __m512d minus_six = _mm512_set1_pd(-6.0);
    const __m512d sigma8 = _mm512_set1_pd(sigma.v);
    for (int32_t i = 0; i < count; i += 8) {
        const int32_t lanes = count - i < 8 ? count - i : 8;
        const __mmask8 used = static_cast<__mmask8>((1u << lanes) - 1);
        const __m512i u = _mm512_maskz_loadu_epi64(used, &units[i]);
        const __m512d s = _mm512_mul_pd(_mm512_cvtepi64_pd(u), scale);  // 40 bits: exact
        const __m512d c = _mm512_sub_pd(s, six);
        const __mmask8 c_inexact = SumInexact8(s, minus_six, c);
        const __m512d p = _mm512_mul_pd(c, sigma8);
        const __m512d p_error = _mm512_fmsub_pd(c, sigma8, p);
        const __mmask8 p_inexact = _mm512_cmp_pd_mask(p_error, _mm512_setzero_pd(), _CMP_NEQ_UQ);
        __mmask8 out_of_range = 0;
        const __m512d rounded = Round40x8(p, out_of_range);
        const __mmask8 doubt = (c_inexact | (OnMidpoint8(p) & p_inexact) | out_of_range) & used;
        double out[8];
        _mm512_storeu_pd(out, rounded);
        for (int32_t j = 0; j < lanes; ++j)
            g[i + j] = (doubt >> j) & 1 ? FinishGauss(units[i + j], sigma, Real6{0.0}) : Real6{out[j]};
    }
}

}  // namespace
#endif

void GaussRandomBlock(const GaussianLaw& law, int32_t& IX, int32_t count, Real6 g[]) {
    const GaussianForm form = law.form;
    const Real6 sigma = law.sigma;
    const Real6 mean = law.mean;
    uint64_t units[kMaxBlockDraws];
    int32_t next;
    if (form == GaussianForm::kSum12 && count >= 1 && count <= kMaxBlockDraws &&
        TwelveUniformSumsBlock(IX, count, units, next)) {
        IX = next;
#if defined(__x86_64__) && defined(__GNUC__)
        if (mean.v == 0.0 && CpuHasAvx512Set()) {
            FinishGaussAvx512(units, count, sigma, g);
            return;
        }
#endif
        for (int32_t i = 0; i < count; ++i) g[i] = FinishGauss(units[i], sigma, mean);
        return;
    }
    for (int32_t i = 0; i < count; ++i) GaussRandom(form, IX, sigma, mean, g[i]);
}

void GaussRandomReference(int32_t& IX, Real6 sigma, Real6 mean, Real6& g) {
    Real6 s = Real6{0.0};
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

void GaussMarkov(const GaussMarkovLaw& law, int32_t& IX, Real6& x, int32_t n) {
    const Real6 rho = law.rho;
    const Real6 zero = Store6(0.0L);
    if (n <= 1) GaussRandom(law.form, IX, law.sigma, zero, x);
    Real6 e;
    GaussRandom(law.form, IX, law.sigma, zero, e);
    const long double kept = rho * x;
    // |rho| > 1 makes the root invalid: the run stops with status 207.
    const long double spread = sqrtl(1.0L - rho * rho);
    const long double fresh = spread * e;
    x = Store6(kept + fresh);
}

void GaussMarkovPair(const GaussMarkovLaw& law, int32_t& IX, MarkovPair x, int32_t n) {
    if (n <= 1) {
        // Each step draws its start before its increment: not consecutive.
        GaussMarkov(law, IX, x.x1, n);
        GaussMarkov(law, IX, x.x2, n);
        return;
    }
    // GaussMarkov for x1 draws one number e1 and then stores x1 from it and
    // the state; GaussMarkov for x2 then draws e2 from where e1 left the
    // generator. The stores read nothing the other draw changes, so drawing
    // e1 and e2 first, as two consecutive calls of GaussRandom would (the
    // contract of GaussRandomBlock), and then storing x1 and x2 from the
    // same extended expressions gives the same values and the same
    // generator state. The root is one extended operation on rho alone:
    // formed once, it is the value each step forms. A stop keeps its
    // status: with a valid root only an overflow (205) can stop these
    // steps, from a draw or a store, whichever comes first; the stopped
    // run's generator state, which may differ, is read by nothing.
    const Real6 rho = law.rho;
    const long double radicand = 1.0L - rho * rho;  // no fault flag: finite values
    if (radicand < 0.0L) {
        // |rho| > 1: the invalid root of x1's step stops the run (207) unless
        // e1 overflows before it (205); e2 must not be drawn first.
        GaussMarkov(law, IX, x.x1, n);
        GaussMarkov(law, IX, x.x2, n);
        return;
    }
    Real6 e[2];
    GaussRandomBlock({law.form, law.sigma, Store6(0.0L)}, IX, 2, e);
    const long double spread = sqrtl(radicand);
    const long double kept1 = rho * x.x1;
    const long double fresh1 = spread * e[0];
    x.x1 = Store6(kept1 + fresh1);
    const long double kept2 = rho * x.x2;
    const long double fresh2 = spread * e[1];
    x.x2 = Store6(kept2 + fresh2);
}

Real6 RiceMarkov(const GaussMarkovLaw& law, Real6 c, int32_t& IX, MarkovPair x, int32_t n) {
    GaussMarkovPair(law, IX, x, n);
    const long double inphase = c + x.x1;
    const long double power = inphase * inphase + x.x2 * x.x2;
    return Store6(sqrtl(power));
}

Real6 RealMod(Real6 x, Real6 y) {
    const long double whole = truncl(x / y);
    return Store6(x - whole * y);
}
