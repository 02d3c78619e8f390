// The decoders' AVX2 kernels: the distances of the minimum-distance search
// and the correlation sums four rows at a time.
#include "coding/decoder_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

namespace decoder_detail {

// The same a row at a time in AVX2 registers: the row's first 24 entries
// (inside its 52) compared with the decisions in three loads, the
// positions 1..NS that differ counted from the comparison bits.
__attribute__((target("avx2,popcnt"))) void RowDistancesAvx2(int32_t NS, int32_t JU,
                                                             const CodeTableArray& CodeTable,
                                                             const Word& Decided,
                                                             int32_t distance[33]) {
    int32_t decided[24] = {};
    for (int32_t j = 1; j <= NS; ++j) decided[j - 1] = Decided[j];
    const __m256i d0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&decided[0]));
    const __m256i d1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&decided[8]));
    const __m256i d2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&decided[16]));
    const uint32_t used = (uint32_t{1} << NS) - 1;  // NS <= 20
    for (int32_t i = 1; i <= JU; ++i) {
        const int32_t* row = &CodeTable[i][1];
        const __m256i e0 = _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row)), d0);
        const __m256i e1 = _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 8)), d1);
        const __m256i e2 = _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + 16)), d2);
        const uint32_t equal = static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(e0))) |
                               static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(e1))) << 8 |
                               static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(e2))) << 16;
        distance[i] = __builtin_popcount(~equal & used);
    }
}

// The same sums four rows at a time in AVX2 lanes, every step as in
// StoredSum and Round40 (base/real6_double.h): the rounded double sum,
// the midpoint test on its 13 low bits with the TwoSum error, half a unit
// added and the low bits cleared, the range test on the exponent, and a
// zero made +0. Rows past JU (up to the 28 that the lanes cover, all
// inside the table) are formed too but neither decide nor raise doubt.
__attribute__((target("avx2"))) uint64_t CorrelationSumsAvx2(int32_t NS, int32_t JU,
                                                             const CodeTableArray& CodeTable,
                                                             const double r[21], double c[31]) {
    const int groups = (JU + 3) / 4;  // JU <= 28
    __m256d sum[7];
    __m256i valid[7];
    __m128i rows[7];
    for (int g = 0; g < groups; ++g) {
        sum[g] = _mm256_setzero_pd();
        const __m256i lane = _mm256_set_epi64x(4 * g + 4, 4 * g + 3, 4 * g + 2, 4 * g + 1);
        valid[g] = _mm256_cmpgt_epi64(_mm256_set1_epi64x(JU + 1), lane);
        rows[g] = _mm_set_epi32(4 * g + 4, 4 * g + 3, 4 * g + 2, 4 * g + 1);
    }
    const __m128i row_stride = _mm_set1_epi32(53);
    const __m128i one32 = _mm_set1_epi32(1);
    const __m128i three32 = _mm_set1_epi32(3);
    const __m256i low13 = _mm256_set1_epi64x(0x1fff);
    const __m256i half_unit = _mm256_set1_epi64x(0x1000);
    const __m256i keep = _mm256_set1_epi64x(~int64_t{0x1fff});
    const __m256i exponent_mask = _mm256_set1_epi64x(0x7ff);
    const __m256i lowest = _mm256_set1_epi64x(895);
    const __m256i highest = _mm256_set1_epi64x(1149);
    const __m256i magnitude = _mm256_set1_epi64x(0x7fffffffffffffff);
    const __m256i zero = _mm256_setzero_si256();
    __m256i doubt = zero;
    const int* base = &CodeTable[0][0];
    for (int32_t k = 1; k <= NS; ++k) {
        const __m256d rk = _mm256_set1_pd(r[k]);
        for (int g = 0; g < groups; ++g) {
            const __m128i index = _mm_add_epi32(_mm_mullo_epi32(rows[g], row_stride), _mm_set1_epi32(k));
            const __m128i code = _mm_i32gather_epi32(base, index, 4);
            // An entry other than -1, 0, +1: code + 1 at least 3, unsigned.
            const __m128i shifted = _mm_add_epi32(code, one32);
            const __m128i other = _mm_cmpeq_epi32(_mm_max_epu32(shifted, three32), shifted);
            const __m256i other64 = _mm256_cvtepi32_epi64(other);
            const __m256d term = _mm256_mul_pd(_mm256_cvtepi32_pd(code), rk);
            const __m256d a = sum[g];
            const __m256d d = _mm256_add_pd(a, term);
            const __m256d b_part = _mm256_sub_pd(d, a);
            const __m256d a_part = _mm256_sub_pd(d, b_part);
            const __m256d error = _mm256_add_pd(_mm256_sub_pd(a, a_part), _mm256_sub_pd(term, b_part));
            const __m256i inexact = _mm256_castpd_si256(_mm256_cmp_pd(error, _mm256_setzero_pd(), _CMP_NEQ_UQ));
            const __m256i bits = _mm256_castpd_si256(d);
            const __m256i midpoint = _mm256_cmpeq_epi64(_mm256_and_si256(bits, low13), half_unit);
            __m256i rounded = _mm256_and_si256(_mm256_add_epi64(bits, half_unit), keep);
            const __m256i is_zero = _mm256_cmpeq_epi64(_mm256_and_si256(rounded, magnitude), zero);
            const __m256i exponent = _mm256_and_si256(_mm256_srli_epi64(rounded, 52), exponent_mask);
            const __m256i out_of_range = _mm256_andnot_si256(
                is_zero, _mm256_or_si256(_mm256_cmpgt_epi64(lowest, exponent), _mm256_cmpgt_epi64(exponent, highest)));
            rounded = _mm256_andnot_si256(is_zero, rounded);  // +0 for a zero
            const __m256i lane_doubt =
                _mm256_or_si256(_mm256_or_si256(_mm256_and_si256(midpoint, inexact), out_of_range), other64);
            doubt = _mm256_or_si256(doubt, _mm256_and_si256(lane_doubt, valid[g]));
            sum[g] = _mm256_castsi256_pd(rounded);
        }
    }
    double all[28];
    for (int g = 0; g < groups; ++g) _mm256_storeu_pd(&all[4 * g], sum[g]);
    for (int32_t i = 1; i <= JU; ++i) c[i] = all[i - 1];
    return _mm256_testz_si256(doubt, doubt) ? 0 : 1;
}

}  // namespace decoder_detail
#endif
