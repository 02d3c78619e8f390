// The stored-sum rule of real6_double.h on eight doubles at a time, for the
// AVX-512 kernels (chosen at run time; see cpu_dispatch.h). Each lane takes
// exactly the steps of StoredSum and Round40.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// The instruction sets these helpers use; a kernel that calls them names at
// least these in its own target attribute.
#define CHANSIM_AVX512_HELPER \
    __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw"), always_inline)) inline

// The lanes where d = a + b was not exact (TwoSum error other than 0).
CHANSIM_AVX512_HELPER __mmask8 SumInexact8(__m512d a, __m512d b, __m512d d) {
    const __m512d b_part = _mm512_sub_pd(d, a);
    const __m512d a_part = _mm512_sub_pd(d, b_part);
    const __m512d error = _mm512_add_pd(_mm512_sub_pd(a, a_part), _mm512_sub_pd(b, b_part));
    return _mm512_cmp_pd_mask(error, _mm512_setzero_pd(), _CMP_NEQ_UQ);
}

// The lanes where d lies exactly on a 40-bit midpoint.
CHANSIM_AVX512_HELPER __mmask8 OnMidpoint8(__m512d d) {
    const __m512i low = _mm512_and_si512(_mm512_castpd_si512(d), _mm512_set1_epi64(0x1fff));
    return _mm512_cmpeq_epi64_mask(low, _mm512_set1_epi64(0x1000));
}

// d rounded half away from zero to 40 bits, a zero made +0; the lanes whose
// result is outside the stored range are added to `out_of_range`.
CHANSIM_AVX512_HELPER __m512d Round40x8(__m512d d, __mmask8& out_of_range) {
    const __m512i rounded = _mm512_and_si512(_mm512_add_epi64(_mm512_castpd_si512(d), _mm512_set1_epi64(0x1000)),
                                             _mm512_set1_epi64(~int64_t{0x1fff}));
    const __mmask8 nonzero = _mm512_test_epi64_mask(rounded, _mm512_set1_epi64(0x7fffffffffffffff));
    const __m512i exponent = _mm512_and_si512(_mm512_srli_epi64(rounded, 52), _mm512_set1_epi64(0x7ff));
    out_of_range |= nonzero & (_mm512_cmplt_epi64_mask(exponent, _mm512_set1_epi64(895)) |
                               _mm512_cmpgt_epi64_mask(exponent, _mm512_set1_epi64(1149)));
    return _mm512_castsi512_pd(_mm512_maskz_mov_epi64(nonzero, rounded));
}

// StoredSum(a, b) in every lane; the lanes in doubt are added to `doubt`.
CHANSIM_AVX512_HELPER __m512d StoredSum8(__m512d a, __m512d b, __mmask8& doubt) {
    const __m512d d = _mm512_add_pd(a, b);
    doubt |= OnMidpoint8(d) & SumInexact8(a, b, d);
    return Round40x8(d, doubt);
}
#endif
