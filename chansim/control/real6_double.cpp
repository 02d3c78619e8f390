// Blocks of stored sums; see real6_double.h.
#include "control/real6_double.h"

#include "control/cpu_dispatch.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The result has one bit per element, which is why count may not pass 32.
uint32_t StoredSumsScalar(const double a[], const double b[], int32_t count, double out[]) {
    uint32_t doubt_lanes = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Fresh for each element, because StoredSum only ORs into it and an earlier doubt would
        // mark the later elements too.
        uint64_t doubt = 0;
        out[i] = StoredSum(a[i], b[i], doubt);
        doubt_lanes |= static_cast<uint32_t>(doubt != 0) << i;
    }
    return doubt_lanes;
}

#if defined(__x86_64__) && defined(__GNUC__)
// StoredSum eight at a time: the rounded sum, its TwoSum error, the
// midpoint and range tests, half a unit added and the low bits cleared,
// +0 for a zero, as in Round40 and StoredSum.
__attribute__((target("avx512f,avx512dq,avx512vl,avx512bw"))) uint32_t StoredSumsAvx512(
    const double a[], const double b[], int32_t count, double out[]) {
    // A double has 53 significant bits, so 13 lie below the 40th; on a midpoint just the top one
    // of them is set, 0x1000.
    const __m512i low13 = _mm512_set1_epi64(0x1fff);
    const __m512i half_unit = _mm512_set1_epi64(0x1000);
    const __m512i keep = _mm512_set1_epi64(~int64_t{0x1fff});
    const __m512i exponent_mask = _mm512_set1_epi64(0x7ff);
    const __m512i magnitude = _mm512_set1_epi64(0x7fffffffffffffff);
    uint32_t doubt_lanes = 0;
    for (int32_t i = 0; i < count; i += 8) {
        const int32_t lanes = count - i < 8 ? count - i : 8;
        // For count 11 the second pass has i = 8 and lanes = 3, so used is 0b111; the masked loads
        // and store then touch nothing past the end of the arrays.
        const __mmask8 used = static_cast<__mmask8>((1u << lanes) - 1);
        const __m512d x = _mm512_maskz_loadu_pd(used, &a[i]);
        const __m512d y = _mm512_maskz_loadu_pd(used, &b[i]);
        const __m512d d = _mm512_add_pd(x, y);
        // These steps recover what the rounding of d lost, and do so only in this order; regrouped
        // as plain algebra they would cancel to 0.
        const __m512d y_part = _mm512_sub_pd(d, x);
        const __m512d x_part = _mm512_sub_pd(d, y_part);
        const __m512d error = _mm512_add_pd(_mm512_sub_pd(x, x_part), _mm512_sub_pd(y, y_part));
        const __mmask8 inexact = _mm512_cmp_pd_mask(error, _mm512_setzero_pd(), _CMP_NEQ_UQ);
        const __m512i bits = _mm512_castpd_si512(d);
        const __mmask8 midpoint = _mm512_cmpeq_epi64_mask(_mm512_and_si512(bits, low13), half_unit);
        const __m512i rounded = _mm512_and_si512(_mm512_add_epi64(bits, half_unit), keep);
        const __mmask8 nonzero = _mm512_test_epi64_mask(rounded, magnitude);
        const __m512i exponent = _mm512_and_si512(_mm512_srli_epi64(rounded, 52), exponent_mask);
        // Biased 895 is 2^-128 and 1149 is 2^126. A zero has exponent 0 and would count as too
        // small, hence the nonzero mask.
        const __mmask8 out_of_range =
            nonzero & (_mm512_cmplt_epi64_mask(exponent, _mm512_set1_epi64(895)) |
                       _mm512_cmpgt_epi64_mask(exponent, _mm512_set1_epi64(1149)));
        const __mmask8 doubt = ((midpoint & inexact) | out_of_range) & used;
        _mm512_mask_storeu_pd(&out[i], used, _mm512_castsi512_pd(_mm512_maskz_mov_epi64(nonzero, rounded)));
        doubt_lanes |= static_cast<uint32_t>(doubt) << i;
    }
    return doubt_lanes;
}
#endif

}  // namespace

// The choice is made at each call; both ways apply the same rule, so sums and doubt bits do not
// depend on the processor.
uint32_t StoredSums(const double a[], const double b[], int32_t count, double out[]) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (CpuHasAvx512Set()) return StoredSumsAvx512(a, b, count, out);
#endif
    return StoredSumsScalar(a, b, count, out);
}

uint32_t StoredSumsOneByOne(const double a[], const double b[], int32_t count, double out[]) {
    return StoredSumsScalar(a, b, count, out);
}
