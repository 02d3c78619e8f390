// The decoders' AVX-512 kernels: the whole minimum-distance search and the
// correlation sums eight rows at a time.
#include "coding/decoder_kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

// GCC 12's AVX-512 headers start some results from a vector that is set
// from itself, which its uninitialised-value warnings report at every use
// of those intrinsics here; every lane the code reads is set.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "base/real6_avx512.h"

namespace decoder_detail {

// The whole search with AVX-512: each row's distance from one masked
// comparison of its first 16 entries (and a second for columns 17..20),
// then the outcome of the search below from the distances at once. That
// search keeps the two smallest values of NS, NS, d(1), ..., d(JU) (a value
// equal to the smallest counts as the second), and the first row that
// lowered the smallest: so it refuses when the smallest distance m is NS
// or more (no row below NS, the two NS first) or when two rows have m, and
// decodes the first row of distance m otherwise.
__attribute__((target("avx512f,avx512dq,avx512vl,avx512bw,popcnt,bmi"))) int32_t MinimumDistanceAvx512(
    int32_t NS, int32_t JU, const CodeTableArray& CodeTable, const Word& Decided) {
    const __mmask16 low_columns = static_cast<__mmask16>(NS >= 16 ? 0xffff : (1u << NS) - 1);
    const __mmask16 high_columns = static_cast<__mmask16>(NS > 16 ? (1u << (NS - 16)) - 1 : 0);
    // Masked loads read only the positions 1..NS (of the 21 of Decided).
    const __m512i d_low = _mm512_maskz_loadu_epi32(low_columns, &Decided[1]);
    const __m512i d_high = _mm512_maskz_loadu_epi32(high_columns, &Decided[17]);
    // The distances go straight into their lanes (rows past JU: far off),
    // not through memory, which a wide load right after narrow stores
    // would have to wait for.
    // Odd and even rows fill separate registers, so that the insertions do
    // not wait on one another as one long chain; they are put together after.
    __m512i first = _mm512_set1_epi32(1 << 20);
    __m512i second = _mm512_set1_epi32(1 << 20);
    __m512i first_odd = first;
    __m512i second_odd = second;
    for (int32_t i = 1; i <= JU; ++i) {
        const __m512i row_low = _mm512_maskz_loadu_epi32(low_columns, &CodeTable[i][1]);
        int32_t d = __builtin_popcount(_mm512_mask_cmpneq_epi32_mask(low_columns, row_low, d_low));
        if (high_columns != 0) {
            const __m512i row_high = _mm512_maskz_loadu_epi32(high_columns, &CodeTable[i][17]);
            d += __builtin_popcount(_mm512_mask_cmpneq_epi32_mask(high_columns, row_high, d_high));
        }
        __m512i& lanes = i <= 16 ? (i & 1 ? first_odd : first) : (i & 1 ? second_odd : second);
        lanes = _mm512_mask_set1_epi32(lanes, static_cast<__mmask16>(1u << ((i - 1) & 15)), d);
    }
    // Rows 1, 3, 5, ... sit in the even lanes 0, 2, 4, ...
    first = _mm512_mask_mov_epi32(first, static_cast<__mmask16>(0x5555), first_odd);
    second = _mm512_mask_mov_epi32(second, static_cast<__mmask16>(0x5555), second_odd);
    const int32_t m = _mm512_reduce_min_epi32(_mm512_min_epi32(first, second));
    if (m >= NS) return 0;
    const __m512i mv = _mm512_set1_epi32(m);
    const uint32_t at_min = static_cast<uint32_t>(_mm512_cmpeq_epi32_mask(first, mv)) |
                            static_cast<uint32_t>(_mm512_cmpeq_epi32_mask(second, mv)) << 16;
    if (__builtin_popcount(at_min) >= 2) return 0;
    return static_cast<int32_t>(__builtin_ctz(at_min)) + 1;
}

namespace {

// sum := stored(sum + term) in every lane, with the lanes in doubt (in
// `valid`) added to `doubt`: the steps of StoredSum and Round40.
__attribute__((target("avx512f,avx512dq,avx512vl,avx512bw"), always_inline)) inline void CorrelationStep(
    __m512d& sum, __m512d term, __mmask8 valid, __mmask8& doubt) {
    __mmask8 lane_doubt = 0;
    sum = StoredSum8(sum, term, lane_doubt);
    doubt |= lane_doubt & valid;
}

// The same sums eight rows at a time in AVX-512 lanes, each step as in
// CorrelationSumsAvx2, with the lane tests kept in mask registers. Rows
// past JU (up to 30, inside the table) are formed and not used.
// The number of groups of eight rows is a template argument, so that the
// sums stay in registers.
template <int groups>
__attribute__((target("avx512f,avx512dq,avx512vl,avx512bw"))) uint64_t CorrelationSumsAvx512Groups(
    int32_t NS, int32_t JU, const CodeTableArray& CodeTable, const double r[21], double c[31]) {
    __m512d sum[4];
    __mmask8 valid[4];
    __m256i row_start[4];
    for (int g = 0; g < groups; ++g) {
        sum[g] = _mm512_setzero_pd();
        const int in_block = JU - 8 * g < 8 ? JU - 8 * g : 8;
        valid[g] = static_cast<__mmask8>((1u << in_block) - 1);
        const __m256i rows = _mm256_min_epi32(
            _mm256_add_epi32(_mm256_set1_epi32(8 * g + 1), _mm256_set_epi32(7, 6, 5, 4, 3, 2, 1, 0)),
            _mm256_set1_epi32(30));
        row_start[g] = _mm256_mullo_epi32(rows, _mm256_set1_epi32(53));
    }
    const __m256i one32 = _mm256_set1_epi32(1);
    const __m256i two32 = _mm256_set1_epi32(2);
    __mmask8 doubt = 0;
    const int* base = &CodeTable[0][0];
    for (int32_t k = 1; k <= NS; ++k) {
        const __m512d rk = _mm512_set1_pd(r[k]);
        for (int g = 0; g < groups; ++g) {
            const __m256i code = _mm256_i32gather_epi32(base, _mm256_add_epi32(row_start[g], _mm256_set1_epi32(k)), 4);
            // An entry other than -1, 0, +1: code + 1 above 2, unsigned.
            const __mmask8 other = _mm256_cmpgt_epu32_mask(_mm256_add_epi32(code, one32), two32);
            const __m512d term = _mm512_mul_pd(_mm512_cvtepi32_pd(code), rk);
            CorrelationStep(sum[g], term, valid[g], doubt);
            doubt |= other & valid[g];
        }
    }
    double all[32];
    for (int g = 0; g < groups; ++g) _mm512_storeu_pd(&all[8 * g], sum[g]);
    // A fixed number of elements (rows past JU are not looked at): a few
    // vector moves rather than a string move.
    constexpr int kCopied = 8 * groups < 30 ? 8 * groups : 30;
    for (int i = 0; i < kCopied; ++i) c[i + 1] = all[i];
    return doubt == 0 ? 0 : 1;
}


// Tables of at most 16 rows and 16 columns whose entries are all -1, 0 or
// +1: the entries become sign and zero bits, a row's 16 bits in one word,
// and the bits of column k for all rows are read off the words (shifted so
// that bit k is on top) with one mask move. Each term is then +-r[k] or 0
// chosen by these masks, exactly the product of the entry with r[k], and
// the sums go on as in CorrelationSumsAvx512Groups. Returns 2 when an entry
// is another integer (the gathering form then decides).
__attribute__((target("avx512f,avx512dq,avx512vl,avx512bw"))) uint64_t CorrelationSumsSigns(
    int32_t NS, int32_t JU, const CodeTableArray& CodeTable, const double r[21], double c[31]) {
    const __mmask16 columns = static_cast<__mmask16>((1u << NS) - 1);
    // Row i's bits go straight into word i - 1 of the registers (not
    // through memory, which a wide load after narrow stores waits for).
    __m256i negative_words = _mm256_setzero_si256();
    __m256i nonzero_words = _mm256_setzero_si256();
    __mmask16 other = 0;
    for (int32_t i = 1; i <= JU; ++i) {
        const __m512i row = _mm512_maskz_loadu_epi32(columns, &CodeTable[i][1]);
        const __mmask16 word = static_cast<__mmask16>(1u << (i - 1));
        negative_words = _mm256_mask_set1_epi16(
            negative_words, word, static_cast<int16_t>(_mm512_cmplt_epi32_mask(row, _mm512_setzero_si512())));
        nonzero_words =
            _mm256_mask_set1_epi16(nonzero_words, word, static_cast<int16_t>(_mm512_test_epi32_mask(row, row)));
        other |= _mm512_cmpgt_epu32_mask(_mm512_add_epi32(row, _mm512_set1_epi32(1)), _mm512_set1_epi32(2));
    }
    if (other != 0) return 2;
    const __mmask8 valid0 = static_cast<__mmask8>(JU >= 8 ? 0xff : (1u << JU) - 1);
    const __mmask8 valid1 = static_cast<__mmask8>(JU >= 16 ? 0xff : JU > 8 ? (1u << (JU - 8)) - 1 : 0);
    __m512d sum0 = _mm512_setzero_pd(), sum1 = _mm512_setzero_pd();
    __mmask8 doubt = 0;
    for (int32_t k = 1; k <= NS; ++k) {
        // Bit k - 1 of every row's word moved to the top, then one bit a row.
        const __m256i shift = _mm256_set1_epi16(static_cast<int16_t>(16 - k));
        const __mmask16 neg = _mm256_movepi16_mask(_mm256_sllv_epi16(negative_words, shift));
        const __mmask16 nz = _mm256_movepi16_mask(_mm256_sllv_epi16(nonzero_words, shift));
        const __m512d rk = _mm512_set1_pd(r[k]);
        const __m512d minus_rk = _mm512_sub_pd(_mm512_setzero_pd(), rk);
        // The entry times r[k]: r[k], -r[k], or a zero (+0; adding it leaves
        // every sum as adding the product's zero does).
        const __m512d term0 = _mm512_maskz_mov_pd(static_cast<__mmask8>(nz),
                                                  _mm512_mask_mov_pd(rk, static_cast<__mmask8>(neg), minus_rk));
        CorrelationStep(sum0, term0, valid0, doubt);
        if (JU > 8) {
            const __m512d term1 = _mm512_maskz_mov_pd(static_cast<__mmask8>(nz >> 8),
                                                      _mm512_mask_mov_pd(rk, static_cast<__mmask8>(neg >> 8), minus_rk));
            CorrelationStep(sum1, term1, valid1, doubt);
        }
    }
    double all[16];
    _mm512_storeu_pd(&all[0], sum0);
    _mm512_storeu_pd(&all[8], sum1);
    for (int i = 0; i < 16; ++i) c[i + 1] = all[i];  // a fixed length, as above
    return doubt == 0 ? 0 : 1;
}

}  // namespace

__attribute__((target("avx512f,avx512dq,avx512vl,avx512bw"))) uint64_t CorrelationSumsAvx512(
    int32_t NS, int32_t JU, const CodeTableArray& CodeTable, const double r[21], double c[31]) {
    if (JU <= 16 && NS <= 16) {
        const uint64_t doubt = CorrelationSumsSigns(NS, JU, CodeTable, r, c);
        if (doubt != 2) return doubt;
    }
    switch ((JU + 7) / 8) {  // JU <= 30
        case 1: return CorrelationSumsAvx512Groups<1>(NS, JU, CodeTable, r, c);
        case 2: return CorrelationSumsAvx512Groups<2>(NS, JU, CodeTable, r, c);
        case 3: return CorrelationSumsAvx512Groups<3>(NS, JU, CodeTable, r, c);
        default: return CorrelationSumsAvx512Groups<4>(NS, JU, CodeTable, r, c);
    }
}

}  // namespace decoder_detail
#endif
