// The twelve-uniform sums in 512-bit lanes (AVX-512 F, CD, DQ, VL, BW with
// BMI2 and LZCNT): the states as in the AVX2 kernels, each draw from one
// double product checked against the midpoints of the store, the running
// sums' lengths counted by vplzcntq.
#include "random/uniform_sums_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// GCC 12's AVX-512 headers start some results from a vector that is set
// from itself, which its uninitialised-value warnings report at every use
// of those intrinsics here; every lane the code reads is set.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define CHANSIM_AVX512 __attribute__((target("avx512f,avx512cd,avx512dq,avx512vl,avx512bw,bmi2,lzcnt")))

namespace uniform_sums_detail {
namespace {

// The multipliers laid out for eight lanes: entry (g * 12 + k) * 8 + j for
// state k + 1 of draw 8 g + j, up to 24 draws (the lanes past the block's
// draws are formed and not used).
struct BlockMultipliers8 {
    uint64_t m[3 * 12 * 8];
};
constexpr BlockMultipliers8 MakeBlockMultipliers8() {
    BlockMultipliers8 t{};
    uint64_t power[12 * 24 + 1] = {};
    power[0] = 1;
    for (int i = 1; i <= 12 * 24; ++i) power[i] = power[i - 1] * 16807 % kModulus;
    for (int g = 0; g < 3; ++g)
        for (int k = 0; k < 12; ++k)
            for (int j = 0; j < 8; ++j) t.m[(g * 12 + k) * 8 + j] = power[12 * (8 * g + j) + k + 1];
    return t;
}
constexpr BlockMultipliers8 kBlockJump8 = MakeBlockMultipliers8();

// The same states of a group of at most four draws laid out so that no
// lane idles: entry (g * 6 + k) * 8 + j is the multiplier of state
// k + 6 (j / 4) + 1 of draw 8 g + j % 4 (k = 0..5), so that the low half of
// the lanes forms states 1..6 of the four draws and the high half states
// 7..12, in six steps instead of twelve.
struct HalfBlockMultipliers8 {
    uint64_t m[3 * 6 * 8];
};
constexpr HalfBlockMultipliers8 MakeHalfBlockMultipliers8() {
    HalfBlockMultipliers8 t{};
    uint64_t power[12 * 24 + 1] = {};
    power[0] = 1;
    for (int i = 1; i <= 12 * 24; ++i) power[i] = power[i - 1] * 16807 % kModulus;
    for (int g = 0; g < 3; ++g)
        for (int k = 0; k < 6; ++k)
            for (int j = 0; j < 8; ++j)
                t.m[(g * 6 + k) * 8 + j] = power[12 * (8 * g + j % 4) + k + 6 * (j / 4) + 1];
    return t;
}
constexpr HalfBlockMultipliers8 kHalfBlockJump8 = MakeHalfBlockMultipliers8();

// u in units of 2^-59 of eight states 2048..2^31 - 2 from one double
// product. C1, the constant 4.656613E-10 rounded to double, differs from
// it by C2 = -0x1.e3p-86, so the exact x * C (31 by 64 bits) is P1 = x * C1
// rounded, plus its rounding error (at most half a unit of P1's last
// place), plus x * C2 (below 2^31 * 2^-85, under one more half unit): it
// lies within 1.5 units of P1. The extended rounding moves it by less
// than 2^-11 unit more. The 40-bit midpoints lie 2^13 units apart; unless
// P1's 13 low bits are within 3 units of a midpoint (0x1000), P1, the
// exact product and its extended rounding all lie strictly between the same
// two midpoints, and the store of the extended product is P1 rounded to
// 40 bits (P1 near a power of two is not near a midpoint). Lanes near a
// midpoint (about 7 in 8192, among them every state where the two
// roundings of the reference matter) are formed again by
// UniformUnitsInline, the exact integer form. Compared with that form over
// every state from 2048 to 2^31 - 2 when written: no other lane differs.
static_assert(static_cast<long double>(kUniformScaleDouble) - 0x1.e3p-86L == kUniformScale);

CHANSIM_AVX512 inline __m512i UniformUnitsNear8(__m512i x) {
    const __m512d p1 = _mm512_mul_pd(_mm512_cvtepi64_pd(x), _mm512_set1_pd(kUniformScaleDouble));
    const __m512i bits = _mm512_castpd_si512(p1);
    const __m512i low = _mm512_and_si512(bits, _mm512_set1_epi64(0x1fff));
    const __mmask8 near = _mm512_cmple_epu64_mask(_mm512_sub_epi64(low, _mm512_set1_epi64(0x1000 - 3)),
                                                  _mm512_set1_epi64(6));
    const __m512i rounded = _mm512_and_si512(_mm512_add_epi64(bits, _mm512_set1_epi64(0x1000)),
                                             _mm512_set1_epi64(~int64_t{0x1fff}));
    // u * 2^59 is a whole number below 2^61: converted exactly.
    __m512i units = _mm512_cvtpd_epi64(_mm512_mul_pd(_mm512_castsi512_pd(rounded), _mm512_set1_pd(0x1p59)));
    if (near != 0) {
        uint64_t xs[8], us[8];
        _mm512_storeu_si512(xs, x);
        _mm512_storeu_si512(us, units);
        for (int j = 0; j < 8; ++j)
            if ((near >> j) & 1) us[j] = xs[j] >= 2048 ? UniformUnitsInline(xs[j]) : 0;
        units = _mm512_loadu_si512(us);
    }
    return units;
}

CHANSIM_AVX512 inline __m256i UniformUnitsNear4(__m256i x) {
    const __m256d p1 = _mm256_mul_pd(_mm256_cvtepi64_pd(x), _mm256_set1_pd(kUniformScaleDouble));
    const __m256i bits = _mm256_castpd_si256(p1);
    const __m256i low = _mm256_and_si256(bits, _mm256_set1_epi64x(0x1fff));
    const __mmask8 near = _mm256_cmple_epu64_mask(_mm256_sub_epi64(low, _mm256_set1_epi64x(0x1000 - 3)),
                                                  _mm256_set1_epi64x(6));
    const __m256i rounded = _mm256_and_si256(_mm256_add_epi64(bits, _mm256_set1_epi64x(0x1000)),
                                             _mm256_set1_epi64x(~int64_t{0x1fff}));
    __m256i units = _mm256_cvtpd_epi64(_mm256_mul_pd(_mm256_castsi256_pd(rounded), _mm256_set1_pd(0x1p59)));
    if (near != 0) {
        uint64_t xs[4], us[4];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(xs), x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(us), units);
        for (int j = 0; j < 4; ++j)
            if ((near >> j) & 1) us[j] = xs[j] >= 2048 ? UniformUnitsInline(xs[j]) : 0;
        units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(us));
    }
    return units;
}

// FourSumsAvx2 with eight lanes: the states as there, u from one double
// product (UniformUnitsNear8), the running sums' lengths counted by
// vplzcntq. Only the lanes in `used` (draws of the block) can make it
// decline.
CHANSIM_AVX512 bool EightSumsAvx512(uint64_t seed, int group, __mmask8 used, bool foresee, __m512i& sums) {
    const __m512i seed8 = _mm512_set1_epi64(static_cast<int64_t>(seed));
    const __m512i modulus = _mm512_set1_epi64(static_cast<int64_t>(kModulus));
    const __m512i one = _mm512_set1_epi64(1);
    const __m512i sixty_four = _mm512_set1_epi64(64);
    __mmask8 bad = 0;
    __m512i u[12];
    for (int k = 0; k < 12; ++k) {
        const __m512i m = _mm512_loadu_si512(&kBlockJump8.m[(group * 12 + k) * 8]);
        const __m512i p = _mm512_mul_epu32(seed8, m);
        __m512i x = _mm512_add_epi64(_mm512_and_si512(p, modulus), _mm512_srli_epi64(p, 31));
        x = _mm512_mask_sub_epi64(x, _mm512_cmpge_epu64_mask(x, modulus), x, modulus);
        bad |= _mm512_cmplt_epu64_mask(x, _mm512_set1_epi64(2048));
        u[k] = UniformUnitsNear8(x);
    }
    // The running sum with its rounding units foreseen from the exact sum
    // of the draws (as SumOfDrawsAhead does): the chain of stores is then
    // two additions and a mask a step. A step whose sum t does not have
    // the foreseen length (t >> (length - 1) != 1) marks its lane; any
    // marked lane of the block sends the group through the plain chain,
    // the length of each t counted by vplzcntq.
    __m512i exact = u[0];
    __m512i sum = u[0];
    __mmask8 wrong = foresee ? 0 : used;
    for (int k = 1; k < 12 && foresee; ++k) {
        exact = _mm512_add_epi64(exact, u[k]);
        const __m512i length = _mm512_sub_epi64(sixty_four, _mm512_lzcnt_epi64(exact));
        const __m512i unit = _mm512_sllv_epi64(one, _mm512_sub_epi64(length, _mm512_set1_epi64(40)));
        const __m512i t = _mm512_add_epi64(sum, u[k]);
        wrong |= _mm512_cmpneq_epu64_mask(_mm512_srlv_epi64(t, _mm512_sub_epi64(length, one)), one);
        sum = _mm512_andnot_si512(_mm512_sub_epi64(unit, one), _mm512_add_epi64(t, _mm512_srli_epi64(unit, 1)));
    }
    if ((wrong & used) != 0) {
        // drop = bits(t) - 40 = 24 - lzcnt(t), t = sum + u of 41 to 63 bits.
        sum = u[0];
        for (int k = 1; k < 12; ++k) {
            const __m512i t = _mm512_add_epi64(sum, u[k]);
            const __m512i drop = _mm512_sub_epi64(_mm512_sub_epi64(sixty_four, _mm512_lzcnt_epi64(t)),
                                                  _mm512_set1_epi64(40));
            const __m512i unit = _mm512_sllv_epi64(one, drop);
            const __m512i raised = _mm512_add_epi64(t, _mm512_srli_epi64(unit, 1));
            sum = _mm512_andnot_si512(_mm512_sub_epi64(unit, one), raised);
        }
    }
    sums = sum;
    return (bad & used) == 0;
}

// EightSumsAvx512 in four 256-bit lanes (AVX-512VL): the rest of one to
// four draws of a block, the multipliers laid out as for FourSumsAvx2.
CHANSIM_AVX512 bool FourSumsAvx512(uint64_t seed, int group, __mmask8 used, bool foresee, __m256i& sums) {
    const __m256i seed4 = _mm256_set1_epi64x(static_cast<int64_t>(seed));
    const __m256i modulus = _mm256_set1_epi64x(static_cast<int64_t>(kModulus));
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i sixty_four = _mm256_set1_epi64x(64);
    __mmask8 bad = 0;
    __m256i u[12];
    for (int k = 0; k < 12; ++k) {
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&kBlockJump.m[(group * 12 + k) * 4]));
        const __m256i p = _mm256_mul_epu32(seed4, m);
        __m256i x = _mm256_add_epi64(_mm256_and_si256(p, modulus), _mm256_srli_epi64(p, 31));
        x = _mm256_mask_sub_epi64(x, _mm256_cmpge_epu64_mask(x, modulus), x, modulus);
        bad |= _mm256_cmplt_epu64_mask(x, _mm256_set1_epi64x(2048));
        u[k] = UniformUnitsNear4(x);
    }
    // The running sum with its rounding units foreseen from the exact sum
    // of the draws (as SumOfDrawsAhead does): the chain of stores is then
    // two additions and a mask a step. A step whose sum t does not have
    // the foreseen length (t >> (length - 1) != 1) marks its lane; any
    // marked lane of the block sends the group through the plain chain,
    // the length of each t counted by vplzcntq.
    __m256i exact = u[0];
    __m256i sum = u[0];
    __mmask8 wrong = foresee ? 0 : used;
    for (int k = 1; k < 12 && foresee; ++k) {
        exact = _mm256_add_epi64(exact, u[k]);
        const __m256i length = _mm256_sub_epi64(sixty_four, _mm256_lzcnt_epi64(exact));
        const __m256i unit = _mm256_sllv_epi64(one, _mm256_sub_epi64(length, _mm256_set1_epi64x(40)));
        const __m256i t = _mm256_add_epi64(sum, u[k]);
        wrong |= _mm256_cmpneq_epu64_mask(_mm256_srlv_epi64(t, _mm256_sub_epi64(length, one)), one);
        sum = _mm256_andnot_si256(_mm256_sub_epi64(unit, one), _mm256_add_epi64(t, _mm256_srli_epi64(unit, 1)));
    }
    if ((wrong & used) != 0) {
        // drop = bits(t) - 40 = 24 - lzcnt(t), t = sum + u of 41 to 63 bits.
        sum = u[0];
        for (int k = 1; k < 12; ++k) {
            const __m256i t = _mm256_add_epi64(sum, u[k]);
            const __m256i drop = _mm256_sub_epi64(_mm256_sub_epi64(sixty_four, _mm256_lzcnt_epi64(t)),
                                                  _mm256_set1_epi64x(40));
            const __m256i unit = _mm256_sllv_epi64(one, drop);
            const __m256i raised = _mm256_add_epi64(t, _mm256_srli_epi64(unit, 1));
            sum = _mm256_andnot_si256(_mm256_sub_epi64(unit, one), raised);
        }
    }
    sums = sum;
    return (bad & used) == 0;
}

}  // namespace

CHANSIM_AVX512 bool TwelveUniformSumsBlockAvx512(int32_t seed, int32_t count, bool foresee, uint64_t sums[]) {
    // Whole groups of eight lanes; a rest of one to four draws goes to one
    // group of four 256-bit lanes (its draws start at a multiple of 8, so
    // at the start of a group of four), which wastes no lanes.
    const int rest = count % 8;
    const int eights = rest >= 1 && rest <= 4 ? count / 8 : (count + 7) / 8;
    if (eights * 8 < count) {
        const int g = 2 * eights;
        __m256i four;
        const __mmask8 used = static_cast<__mmask8>((1u << (count - 4 * g)) - 1);
        if (!FourSumsAvx512(static_cast<uint64_t>(seed), g, used, foresee, four)) return false;
        uint64_t lanes[4];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), four);
        for (int j = 0; j < 4 && 4 * g + j < count; ++j) sums[4 * g + j] = lanes[j];
    }
    for (int g = 0; g < eights; ++g) {
        __m512i eight;
        const int lanes_used = count - 8 * g < 8 ? count - 8 * g : 8;
        const __mmask8 used = static_cast<__mmask8>((1u << lanes_used) - 1);
        if (!EightSumsAvx512(static_cast<uint64_t>(seed), g, used, foresee, eight)) return false;
        uint64_t lanes[8];
        _mm512_storeu_si512(lanes, eight);
        for (int j = 0; j < 8 && 8 * g + j < count; ++j) sums[8 * g + j] = lanes[j];
    }
    return true;
}

// The state sums of TwelveUniformSumsAtLeast: the states of eight draws a
// vector as in EightSumsAvx512 (the same multipliers and reduction), added
// in 64-bit lanes (twelve states below 2^31 sum below 2^35); no draw is
// formed. A last group of at most four draws (a block of 4, the tail of one
// of 12 or 20) takes the half layout: each lane adds six states, and the
// two halves' sums are added, the same whole numbers in another order
// (integer sums are exact). Group g of the sums comes back in `sums`, its
// lanes past the block's draws formed and not to be used, and `bad` has
// the used lanes that met a state below 2048.
CHANSIM_AVX512 inline __m512i StateSumGroup(__m512i seed8, int g, int lanes_used, bool& bad) {
    const __m512i modulus = _mm512_set1_epi64(static_cast<int64_t>(kModulus));
    const __m512i smallest = _mm512_set1_epi64(2048);
    __mmask8 small = 0;
    __m512i sum = _mm512_setzero_si512();
    if (lanes_used <= 4) {
        const unsigned draws = (1u << lanes_used) - 1;
        const __mmask8 used = static_cast<__mmask8>(draws | (draws << 4));
        for (int k = 0; k < 6; ++k) {
            const __m512i m = _mm512_loadu_si512(&kHalfBlockJump8.m[(g * 6 + k) * 8]);
            const __m512i p = _mm512_mul_epu32(seed8, m);
            __m512i x = _mm512_add_epi64(_mm512_and_si512(p, modulus), _mm512_srli_epi64(p, 31));
            x = _mm512_mask_sub_epi64(x, _mm512_cmpge_epu64_mask(x, modulus), x, modulus);
            small |= _mm512_cmplt_epu64_mask(x, smallest);
            sum = _mm512_add_epi64(sum, x);
        }
        bad = (small & used) != 0;
        const __m256i both = _mm256_add_epi64(_mm512_castsi512_si256(sum), _mm512_extracti64x4_epi64(sum, 1));
        return _mm512_zextsi256_si512(both);
    }
    const __mmask8 used = static_cast<__mmask8>((1u << lanes_used) - 1);
    for (int k = 0; k < 12; ++k) {
        const __m512i m = _mm512_loadu_si512(&kBlockJump8.m[(g * 12 + k) * 8]);
        const __m512i p = _mm512_mul_epu32(seed8, m);
        __m512i x = _mm512_add_epi64(_mm512_and_si512(p, modulus), _mm512_srli_epi64(p, 31));
        x = _mm512_mask_sub_epi64(x, _mm512_cmpge_epu64_mask(x, modulus), x, modulus);
        small |= _mm512_cmplt_epu64_mask(x, smallest);
        sum = _mm512_add_epi64(sum, x);
    }
    bad = (small & used) != 0;
    return sum;
}

CHANSIM_AVX512 bool StateSumsAvx512(int32_t seed, int32_t count, int64_t X[]) {
    const __m512i seed8 = _mm512_set1_epi64(static_cast<int64_t>(seed));
    const int groups = (count + 7) / 8;
    for (int g = 0; g < groups; ++g) {
        bool bad;
        const __m512i sum = StateSumGroup(seed8, g, count - 8 * g < 8 ? count - 8 * g : 8, bad);
        if (bad) return false;
        _mm512_storeu_si512(&X[8 * g], sum);
    }
    return true;
}

// StateSumsAvx512 with the comparisons in the lanes, on the sums as they
// are formed: each draw's state sum against the bound that `choice` picks
// for it (lane j of group g takes bit 8 g + j). Bits of `from` where the
// sum is at least the bound's states_from, of `between` where it is
// neither that nor at most its states_below (those sums are to be formed).
CHANSIM_AVX512 bool StateSumsComparedAvx512(int32_t seed, int32_t count, const int64_t below[2],
                                            const int64_t from[2], uint32_t choice, int64_t X[],
                                            uint32_t& at_least, uint32_t& between) {
    const __m512i seed8 = _mm512_set1_epi64(static_cast<int64_t>(seed));
    const __m512i below0 = _mm512_set1_epi64(below[0]), below1 = _mm512_set1_epi64(below[1]);
    const __m512i from0 = _mm512_set1_epi64(from[0]), from1 = _mm512_set1_epi64(from[1]);
    uint32_t high = 0, low = 0;
    const int groups = (count + 7) / 8;
    for (int g = 0; g < groups; ++g) {
        bool bad;
        const __m512i x = StateSumGroup(seed8, g, count - 8 * g < 8 ? count - 8 * g : 8, bad);
        if (bad) return false;
        _mm512_storeu_si512(&X[8 * g], x);
        const __mmask8 pick = static_cast<__mmask8>(choice >> (8 * g));
        const __m512i b = _mm512_mask_blend_epi64(pick, below0, below1);
        const __m512i f = _mm512_mask_blend_epi64(pick, from0, from1);
        high |= static_cast<uint32_t>(_mm512_cmpge_epi64_mask(x, f)) << (8 * g);
        low |= static_cast<uint32_t>(_mm512_cmple_epi64_mask(x, b)) << (8 * g);
    }
    const uint32_t lanes = count == 32 ? ~uint32_t{0} : (uint32_t{1} << count) - 1;
    at_least = high & lanes;
    between = ~(high | low) & lanes;
    return true;
}

// StatesAtMost's states, eight a vector: state k + 1 = seed times the
// (k + 1)-th power of the multiplier, reduced as in EightSumsAvx512, and
// compared with the limit (below 2^63, signed compare of values below
// 2^31).
CHANSIM_AVX512 uint32_t StatesAtMostAvx512(uint64_t seed, int32_t count, int64_t limit) {
    const __m512i seed8 = _mm512_set1_epi64(static_cast<int64_t>(seed));
    const __m512i modulus = _mm512_set1_epi64(static_cast<int64_t>(kModulus));
    const __m512i bound = _mm512_set1_epi64(limit);
    uint32_t mask = 0;
    for (int32_t g = 0; 8 * g < count; ++g) {
        const __m512i m = _mm512_loadu_si512(&kBlockPowers[8 * g + 1]);
        const __m512i p = _mm512_mul_epu32(seed8, m);
        __m512i x = _mm512_add_epi64(_mm512_and_si512(p, modulus), _mm512_srli_epi64(p, 31));
        x = _mm512_mask_sub_epi64(x, _mm512_cmpge_epu64_mask(x, modulus), x, modulus);
        mask |= static_cast<uint32_t>(_mm512_cmple_epi64_mask(x, bound)) << (8 * g);
    }
    return count == 32 ? mask : mask & ((uint32_t{1} << count) - 1);
}

}  // namespace uniform_sums_detail
#endif
