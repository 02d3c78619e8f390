// Blocks of stored sums; see real6_double.h.
#include "base/real6_double.h"

#include "base/cpu_dispatch.h"
#include "base/real6_avx512.h"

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

namespace {

uint32_t StoredSumsScalar(const double a[], const double b[], int32_t count, double out[]) {
    uint32_t doubt_lanes = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint64_t doubt = 0;
        out[i] = StoredSum(a[i], b[i], doubt);
        doubt_lanes |= static_cast<uint32_t>(doubt != 0) << i;
    }
    return doubt_lanes;
}

#if defined(__x86_64__) && defined(__GNUC__)
// StoredSum eight at a time (real6_avx512.h).
__attribute__((target("avx512f,avx512dq,avx512vl,avx512bw"))) uint32_t StoredSumsAvx512(
    const double a[], const double b[], int32_t count, double out[]) {
    uint32_t doubt_lanes = 0;
    for (int32_t i = 0; i < count; i += 8) {
        const int32_t lanes = count - i < 8 ? count - i : 8;
        const __mmask8 used = static_cast<__mmask8>((1u << lanes) - 1);
        const __m512d x = _mm512_maskz_loadu_pd(used, &a[i]);
        const __m512d y = _mm512_maskz_loadu_pd(used, &b[i]);
        __mmask8 doubt = 0;
        const __m512d sum = StoredSum8(x, y, doubt);
        doubt &= used;
        _mm512_mask_storeu_pd(&out[i], used, sum);
        doubt_lanes |= static_cast<uint32_t>(doubt) << i;
    }
    return doubt_lanes;
}
#endif

}  // namespace

uint32_t StoredSums(const double a[], const double b[], int32_t count, double out[]) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (CpuHasAvx512Set()) return StoredSumsAvx512(a, b, count, out);
#endif
    return StoredSumsScalar(a, b, count, out);
}

uint32_t StoredSumsOneByOne(const double a[], const double b[], int32_t count, double out[]) {
    return StoredSumsScalar(a, b, count, out);
}
