// Single operations on stored values in double precision, rounded to the
// 40-bit grid exactly as the extended-precision store would round them.
//
// Why it is exact. Let a and b be stored values (40 bits, so exact as
// doubles), v their exact sum, d = v rounded to double (53 bits) and e = v
// rounded to extended (64 bits); the reference stores round40(e). Both
// roundings are monotone and leave every 40-bit midpoint (a 41-bit
// number, on both grids) where it is. So for every midpoint m: v < m gives
// d <= m and e <= m, v > m gives d >= m and e >= m. If d is on no
// midpoint, then e is on none either (e = m with v != m would mean |v - m|
// is at most half an extended unit, less than half a double unit, so d = m
// too), so d, e and v lie strictly between the same two neighbouring
// midpoints and round40(d) = round40(e). If d is on a midpoint and the
// addition was exact (its error, found by TwoSum, is 0), then v = d = e is
// a true tie and round40(d) is right again. Only a midpoint with a
// non-zero error is in doubt; the caller then takes the extended path.
//
// Rounding half away from zero on the magnitude is adding half a unit of
// the 40th bit (bit 12 of the double's fraction) to the bit pattern and
// clearing the 13 bits below it; a carry runs into the exponent as it
// should. A rounded magnitude outside the range of the stored form (below
// 2^-128, where the store gives 0, or above the largest value, where the
// run stops) is put in doubt as well, so that the extended path deals
// with it as it always did.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/parameters.h"

inline uint64_t DoubleBits(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

inline double BitsDouble(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The error of d = a + b (TwoSum): a + b - d exactly.
inline double SumError(double a, double b, double d) {
    const double b_part = d - a;
    const double a_part = d - b_part;
    return (a - a_part) + (b - b_part);
}

// d rounded half away from zero to 40 significant bits; `doubt` gets a
// non-zero value when the result is outside the stored form's range.
// A zero of either sign gives +0, as the store does.
inline double Round40(double d, uint64_t& doubt) {
    uint64_t bits = (DoubleBits(d) + 0x1000) & ~uint64_t{0x1fff};
    // Biased exponents 895..1149 are 2^-128 up to 2^126 (the largest stored
    // value, 0x1.fffffffffep126, has that exponent too).
    const uint64_t exponent = (bits >> 52) & 0x7ff;
    const uint64_t nonzero = static_cast<uint64_t>((bits << 1) != 0);
    doubt |= static_cast<uint64_t>(exponent - 895 > 254) & nonzero;
    bits &= ~((nonzero ^ 1) << 63);
    return BitsDouble(bits);
}

// The stored value of a + b for stored a and b, as in Store6(a + b); sets
// `doubt` when it cannot be proved so (see above).
inline double StoredSum(double a, double b, uint64_t& doubt) {
    const double d = a + b;
    // Without a branch: sums of values of like size are often exact 41-bit
    // numbers, that is midpoints, and which way such a test goes is as good
    // as random.
    const uint64_t midpoint = static_cast<uint64_t>((DoubleBits(d) & 0x1fff) == 0x1000);
    doubt |= midpoint & static_cast<uint64_t>(SumError(a, b, d) != 0.0);
    return Round40(d, doubt);
}

// The error of p = a * b (Dekker's product: both factors split into halves
// of 26 bits, whose products are exact): a * b - p exactly. Exact for
// stored factors, whose products lie far inside the double range.
inline double ProductError(double a, double b, double p) {
    const double kSplit = 134217729.0;  // 2^27 + 1
    const double ac = kSplit * a;
    const double a_hi = ac - (ac - a);
    const double a_lo = a - a_hi;
    const double bc = kSplit * b;
    const double b_hi = bc - (bc - b);
    const double b_lo = b - b_hi;
    return (((a_hi * b_hi - p) + a_hi * b_lo) + a_lo * b_hi) + a_lo * b_lo;
}

// The stored value of a * b for stored a and b, as in Store6(a * b); the
// reasoning above holds for any one correctly rounded operation.
inline double StoredProduct(double a, double b, uint64_t& doubt) {
    const double d = a * b;
    // A product of two full 40-bit mantissas has random low bits, so a
    // midpoint is rare (about 1 in 2^13) and the branch predictable.
    if ((DoubleBits(d) & 0x1fff) == 0x1000 && ProductError(a, b, d) != 0.0) doubt |= 1;
    return Round40(d, doubt);
}

// The same for a - b.
inline double StoredDifference(double a, double b, uint64_t& doubt) {
    return StoredSum(a, -b, doubt);
}

inline double AsDouble(Real6 x) { return static_cast<double>(x.v); }  // exact: 40 bits
inline Real6 AsReal6(double x) { return Real6{x}; }                    // exact

#if defined(__x86_64__)
#include <emmintrin.h>

// StoredSum in the SSE2 registers of every x86-64 processor, the same
// steps on the low lane: the bit operations stay in the vector unit, so a
// chain of sums does not cross to the integer unit and back at every
// step. `doubt` collects the lanes in doubt (all ones in the low lane).
inline __m128d StoredSumSse2(__m128d a, __m128d b, __m128i& doubt) {
    const __m128d d = _mm_add_sd(a, b);
    const __m128d b_part = _mm_sub_sd(d, a);
    const __m128d a_part = _mm_sub_sd(d, b_part);
    const __m128d error = _mm_add_sd(_mm_sub_sd(a, a_part), _mm_sub_sd(b, b_part));
    const __m128i inexact = _mm_castpd_si128(_mm_cmpneq_sd(error, _mm_setzero_pd()));
    const __m128i bits = _mm_castpd_si128(d);
    // 64-bit equality from 32-bit compares: both halves must match.
    const __m128i low_bits = _mm_and_si128(bits, _mm_set_epi64x(0, 0x1fff));
    const __m128i eq32 = _mm_cmpeq_epi32(low_bits, _mm_set_epi64x(0, 0x1000));
    const __m128i midpoint = _mm_and_si128(eq32, _mm_shuffle_epi32(eq32, 0xb1));
    const __m128i rounded = _mm_and_si128(_mm_add_epi64(bits, _mm_set_epi64x(0, 0x1000)),
                                          _mm_set_epi64x(0, ~int64_t{0x1fff}));
    // The exponent field 895..1149 (2^-128 up to the largest value), or a
    // zero, which becomes +0.
    const __m128i exponent = _mm_and_si128(_mm_srli_epi64(rounded, 52), _mm_set_epi64x(0, 0x7ff));
    const __m128i magnitude = _mm_and_si128(rounded, _mm_set_epi64x(0, 0x7fffffffffffffff));
    const __m128i zero32 = _mm_cmpeq_epi32(magnitude, _mm_setzero_si128());
    const __m128i is_zero = _mm_and_si128(zero32, _mm_shuffle_epi32(zero32, 0xb1));
    // exponent < 2^11 fits 32 bits: compare the low halves (the high half is 0).
    const __m128i low = _mm_cmplt_epi32(exponent, _mm_set_epi64x(0, 895));
    const __m128i high = _mm_cmpgt_epi32(exponent, _mm_set_epi64x(0, 1149));
    const __m128i out_of_range = _mm_andnot_si128(is_zero, _mm_shuffle_epi32(_mm_or_si128(low, high), 0xa0));
    const __m128i lane = _mm_or_si128(_mm_and_si128(midpoint, inexact), out_of_range);
    doubt = _mm_or_si128(doubt, _mm_and_si128(lane, _mm_set_epi64x(0, -1)));  // the low lane only
    return _mm_castsi128_pd(_mm_andnot_si128(is_zero, rounded));
}
#endif

// out[i] := StoredSum(a[i], b[i]) for i < count (at most 32), eight at a
// time where the processor has AVX-512. Returns the lanes in doubt as
// bits (bit i for element i); their out[i] are not to be used.
uint32_t StoredSums(const double a[], const double b[], int32_t count, double out[]);
// The same one element at a time, on every processor (for the tests).
uint32_t StoredSumsOneByOne(const double a[], const double b[], int32_t count, double out[]);
