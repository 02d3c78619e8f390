// The twelve-uniform sums in 256-bit lanes (AVX2 with BMI2 and LZCNT): the
// same integer steps as the scalar forms of uniform_sums.cpp, lane by lane.
#include "random/uniform_sums_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#define CHANSIM_AVX2 __attribute__((target("avx2,bmi,bmi2,lzcnt")))

using namespace uniform_sums_detail;

namespace uniform_sums_detail {
namespace {

// The twelve draws four at a time in 64-bit lanes, the same integer steps as
// MulMod and UniformUnitsInline:
// - the state: seed * m below 2^62, folded and reduced once;
// - the product x * kUniformMantissa, below 2^95, as high = x * m_hi +
//   (x * m_lo >> 32) (below 2^63) and low = the bottom 32 bits of x * m_lo,
//   from 32 x 32 -> 64-bit multiplies;
// - its length: high has 43 to 63 bits (P >= 2^74), found from the exponent
//   of high >> 11 (below 2^52) written exactly as a double, by putting it
//   into the fraction of 2^52 and subtracting 2^52; then d = bits(P) - 64
//   = bits(high) - 32 lies in 11..31, inside the low word;
// - q = P >> d, the rest below bit d, and the two roundings as in
//   UniformUnitsInline. A carry out of q (q = 0 afterwards) is flagged and
//   sends the whole draw to the scalar form.
// Returns false when a state is below 2048 or a carry was flagged.
CHANSIM_AVX2 bool DrawsAvx2(uint64_t seed, uint64_t x_out[12], uint64_t u_out[12]) {
    const __m256i seed4 = _mm256_set1_epi64x(static_cast<int64_t>(seed));
    const __m256i modulus = _mm256_set1_epi64x(static_cast<int64_t>(kModulus));
    const __m256i m_hi = _mm256_set1_epi64x(static_cast<int64_t>(kUniformMantissa >> 32));
    const __m256i m_lo = _mm256_set1_epi64x(static_cast<int64_t>(kUniformMantissa & 0xffffffffu));
    const __m256i low32 = _mm256_set1_epi64x(0xffffffff);
    const __m256i two52_bits = _mm256_set1_epi64x(0x4330000000000000);
    const __m256d two52 = _mm256_set1_pd(0x1p52);
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i smallest_state = _mm256_set1_epi64x(2048);
    __m256i bad = _mm256_setzero_si256();
    for (int j = 0; j < 3; ++j) {
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&kJump[4 * j]));
        const __m256i p = _mm256_mul_epu32(seed4, m);
        __m256i x = _mm256_add_epi64(_mm256_and_si256(p, modulus), _mm256_srli_epi64(p, 31));
        const __m256i over = _mm256_cmpgt_epi64(x, _mm256_sub_epi64(modulus, one));
        x = _mm256_sub_epi64(x, _mm256_and_si256(over, modulus));
        bad = _mm256_or_si256(bad, _mm256_cmpgt_epi64(smallest_state, x));

        const __m256i a = _mm256_mul_epu32(x, m_hi);
        const __m256i b = _mm256_mul_epu32(x, m_lo);
        const __m256i high = _mm256_add_epi64(a, _mm256_srli_epi64(b, 32));
        const __m256i low = _mm256_and_si256(b, low32);
        const __m256i top = _mm256_or_si256(_mm256_srli_epi64(high, 11), two52_bits);
        const __m256d top_value = _mm256_sub_pd(_mm256_castsi256_pd(top), two52);
        // floor(log2(high >> 11)) + 1023 in the exponent field; bits(high) =
        // that + 12, d = bits(high) - 32 = exponent field - 1023 - 20.
        const __m256i d = _mm256_sub_epi64(_mm256_srli_epi64(_mm256_castpd_si256(top_value), 52),
                                           _mm256_set1_epi64x(1043));
        const __m256i q0 = _mm256_or_si256(
            _mm256_sllv_epi64(high, _mm256_sub_epi64(_mm256_set1_epi64x(32), d)),
            _mm256_srlv_epi64(low, d));
        const __m256i bit_d = _mm256_sllv_epi64(one, d);
        const __m256i rest = _mm256_and_si256(low, _mm256_sub_epi64(bit_d, one));
        const __m256i half = _mm256_srli_epi64(bit_d, 1);
        const __m256i above = _mm256_cmpgt_epi64(rest, half);
        const __m256i tie_odd = _mm256_and_si256(_mm256_cmpeq_epi64(rest, half), _mm256_and_si256(q0, one));
        const __m256i inc = _mm256_or_si256(_mm256_and_si256(above, one), tie_odd);
        const __m256i q = _mm256_add_epi64(q0, inc);
        bad = _mm256_or_si256(bad, _mm256_cmpeq_epi64(q, _mm256_setzero_si256()));
        const __m256i m40 = _mm256_srli_epi64(_mm256_add_epi64(_mm256_srli_epi64(q, 23), one), 1);
        const __m256i u = _mm256_sllv_epi64(m40, _mm256_sub_epi64(d, _mm256_set1_epi64x(11)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&x_out[4 * j]), x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&u_out[4 * j]), u);
    }
    return _mm256_testz_si256(bad, bad) != 0;
}

// The running sum with its rounding units known ahead: the exact running
// sum of the draws, formed beside the rounded one, gives the length that
// each rounded sum before its store is expected to have, so the chain of
// stores is two additions and a mask a step. Each step checks that the sum
// really has that length, in which case the step is StoreUnits itself;
// when any check fails (a sum at a power of two that the rounding crossed)
// it returns false and the plain chain is used.
}  // namespace
}  // namespace uniform_sums_detail

CHANSIM_AVX2 bool SumOfDrawsAhead(const uint64_t u[12], uint64_t& sum_units) {
    uint64_t exact = u[0];
    uint64_t sum = u[0];
    uint64_t ok = 1;
    for (int k = 1; k < 12; ++k) {
        exact += u[k];
        const int length = 64 - __builtin_clzll(exact);  // exact != 0
        const uint64_t unit = uint64_t{1} << (length - 40);
        const uint64_t t = sum + u[k];
        ok &= static_cast<uint64_t>((t >> (length - 1)) == 1);
        sum = (t + (unit >> 1)) & ~(unit - 1);
    }
    sum_units = sum;
    return ok != 0;
}

namespace uniform_sums_detail {

CHANSIM_AVX2 bool TwelveUniformSumAvx2(int32_t seed, uint64_t& sum_units, int32_t& next) {
    if (seed < 1 || seed > 2147483646) return false;
    uint64_t x[12], u[12];
    if (!DrawsAvx2(static_cast<uint64_t>(seed), x, u)) return TwelveUniformSumScalar(seed, sum_units, next);
    uint64_t sum;
    if (!SumOfDrawsAhead(u, sum)) sum = SumOfDraws(u);
    sum_units = sum;
    next = static_cast<int32_t>(x[11]);
    return true;
}


// The twelve-draw sums of four consecutive Gaussian draws at once, one draw
// a lane: each state from the seed by its multiplier, u as in DrawsAvx2,
// and the running sum stored after each addition as in StoreUnitsInline,
// with the length of each sum t (2^40 <= t < 2^63) read from the exponent
// of t >> 11 written exactly as a double (below 2^52), as in DrawsAvx2.
// Returns false when a state is below 2048 or a rounding carried out of
// its word, in a lane of `used` (all ones in the lanes of the block's draws).
namespace {

CHANSIM_AVX2 bool FourSumsAvx2(uint64_t seed, int group, __m256i used, __m256i& sums) {
    const __m256i seed4 = _mm256_set1_epi64x(static_cast<int64_t>(seed));
    const __m256i modulus = _mm256_set1_epi64x(static_cast<int64_t>(kModulus));
    const __m256i m_hi = _mm256_set1_epi64x(static_cast<int64_t>(kUniformMantissa >> 32));
    const __m256i m_lo = _mm256_set1_epi64x(static_cast<int64_t>(kUniformMantissa & 0xffffffffu));
    const __m256i low32 = _mm256_set1_epi64x(0xffffffff);
    const __m256i two52_bits = _mm256_set1_epi64x(0x4330000000000000);
    const __m256d two52 = _mm256_set1_pd(0x1p52);
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i smallest_state = _mm256_set1_epi64x(2048);
    __m256i bad = _mm256_setzero_si256();
    __m256i sum = _mm256_setzero_si256();
    for (int k = 0; k < 12; ++k) {
        const __m256i m =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&kBlockJump.m[(group * 12 + k) * 4]));
        const __m256i p = _mm256_mul_epu32(seed4, m);
        __m256i x = _mm256_add_epi64(_mm256_and_si256(p, modulus), _mm256_srli_epi64(p, 31));
        const __m256i over = _mm256_cmpgt_epi64(x, _mm256_sub_epi64(modulus, one));
        x = _mm256_sub_epi64(x, _mm256_and_si256(over, modulus));
        bad = _mm256_or_si256(bad, _mm256_cmpgt_epi64(smallest_state, x));

        const __m256i a = _mm256_mul_epu32(x, m_hi);
        const __m256i b = _mm256_mul_epu32(x, m_lo);
        const __m256i high = _mm256_add_epi64(a, _mm256_srli_epi64(b, 32));
        const __m256i low = _mm256_and_si256(b, low32);
        const __m256i top = _mm256_or_si256(_mm256_srli_epi64(high, 11), two52_bits);
        const __m256d top_value = _mm256_sub_pd(_mm256_castsi256_pd(top), two52);
        const __m256i d = _mm256_sub_epi64(_mm256_srli_epi64(_mm256_castpd_si256(top_value), 52),
                                           _mm256_set1_epi64x(1043));
        const __m256i q0 = _mm256_or_si256(
            _mm256_sllv_epi64(high, _mm256_sub_epi64(_mm256_set1_epi64x(32), d)),
            _mm256_srlv_epi64(low, d));
        const __m256i bit_d = _mm256_sllv_epi64(one, d);
        const __m256i rest = _mm256_and_si256(low, _mm256_sub_epi64(bit_d, one));
        const __m256i half = _mm256_srli_epi64(bit_d, 1);
        const __m256i above = _mm256_cmpgt_epi64(rest, half);
        const __m256i tie_odd = _mm256_and_si256(_mm256_cmpeq_epi64(rest, half), _mm256_and_si256(q0, one));
        const __m256i inc = _mm256_or_si256(_mm256_and_si256(above, one), tie_odd);
        const __m256i q = _mm256_add_epi64(q0, inc);
        bad = _mm256_or_si256(bad, _mm256_cmpeq_epi64(q, _mm256_setzero_si256()));
        const __m256i m40 = _mm256_srli_epi64(_mm256_add_epi64(_mm256_srli_epi64(q, 23), one), 1);
        const __m256i u = _mm256_sllv_epi64(m40, _mm256_sub_epi64(d, _mm256_set1_epi64x(11)));
        if (k == 0) {
            sum = u;
            continue;
        }
        // t = sum + u has 41 to 63 bits: length(t) = exponent field of
        // (t >> 11) as a double - 1011, so drop = length - 40 = field - 1051.
        const __m256i t = _mm256_add_epi64(sum, u);
        const __m256i t_top = _mm256_or_si256(_mm256_srli_epi64(t, 11), two52_bits);
        const __m256d t_value = _mm256_sub_pd(_mm256_castsi256_pd(t_top), two52);
        const __m256i drop = _mm256_sub_epi64(_mm256_srli_epi64(_mm256_castpd_si256(t_value), 52),
                                              _mm256_set1_epi64x(1051));
        const __m256i unit = _mm256_sllv_epi64(one, drop);
        const __m256i raised = _mm256_add_epi64(t, _mm256_srli_epi64(unit, 1));
        sum = _mm256_andnot_si256(_mm256_sub_epi64(unit, one), raised);
    }
    sums = sum;
    bad = _mm256_and_si256(bad, used);
    return _mm256_testz_si256(bad, bad) != 0;
}

}  // namespace

CHANSIM_AVX2 bool TwelveUniformSumsBlockAvx2(int32_t seed, int32_t count, uint64_t sums[]) {
    for (int g = 0; 4 * g < count; ++g) {
        __m256i four;
        const __m256i lane = _mm256_set_epi64x(4 * g + 3, 4 * g + 2, 4 * g + 1, 4 * g);
        const __m256i used = _mm256_cmpgt_epi64(_mm256_set1_epi64x(count), lane);
        if (!FourSumsAvx2(static_cast<uint64_t>(seed), g, used, four)) return false;
        uint64_t lanes[4];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), four);
        for (int j = 0; j < 4 && 4 * g + j < count; ++j) sums[4 * g + j] = lanes[j];
    }
    return true;
}

}  // namespace uniform_sums_detail
#endif
