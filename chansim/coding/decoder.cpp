// Decoding of one received block: symbol decisions and the message number
// (0 for a refusal to decode).
#include "coding/decoder.h"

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

#include "base/cpu_dispatch.h"
#include "base/placeholders.h"
#include "coding/coding_tables.h"
#include "base/real6_avx512.h"
#include "base/real6_double.h"

namespace {

void HardDecisions(const RealParams& A, int32_t NS, const RealBlock& Received,
                   RealBlock& Reliability, Word& Decided);
void MinimumDistance(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                     const Word& Decided, int32_t& DecodedMessage);
void TrialFlips(int32_t NS, int32_t JU, const CodeTableArray& CodeTable, Word& Decided,
                int32_t& DecodedMessage);
void LeastReliable(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                   const RealBlock& Reliability, Word& Decided, int32_t& DecodedMessage);
void Erasures(const RealParams& A, int32_t NS, const RealBlock& Received, Word& Decided,
              int32_t& DecodedMessage);
void MaximumCorrelation(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                        const RealBlock& Received, int32_t& DecodedMessage);
void ReservedDecoder(const char* name, const RealParams& A, int32_t NS,
                     const RealBlock& Received, RealBlock& Reliability, Word& Decided,
                     int32_t& DecodedMessage);

}  // namespace

void DecodeBlock(int32_t, const ParameterStore& P, TrialStorage& T) {
    const Selectors& V = P.V;
    const RealParams& A = P.A;
    const int32_t NS = P.NS;
    const int32_t JU = P.JU;
    const CodeTableArray& CodeTable = T.CodeTable;
    const RealBlock& Received = T.Received;
    RealBlock& Reliability = T.Reliability;
    Word& Decided = T.Decided;
    int32_t& DecodedMessage = T.DecodedMessage;
    switch (V[selector::kDecoder]) {
        case 1:
            HardDecisions(A, NS, Received, Reliability, Decided);
            MinimumDistance(NS, JU, CodeTable, Decided, DecodedMessage);
            break;
        case 2:
            HardDecisions(A, NS, Received, Reliability, Decided);
            TrialFlips(NS, JU, CodeTable, Decided, DecodedMessage);
            break;
        case 3:
            HardDecisions(A, NS, Received, Reliability, Decided);
            LeastReliable(NS, JU, CodeTable, Reliability, Decided, DecodedMessage);
            break;
        case 4: Erasures(A, NS, Received, Decided, DecodedMessage); break;
        case 5:
            // The symbol decisions of the hard decoders, for the symbol
            // statistics; the word itself is decoded on the raw values.
            HardDecisions(A, NS, Received, Reliability, Decided);
            MaximumCorrelation(NS, JU, CodeTable, Received, DecodedMessage);
            break;
        default:
            if (const char* name = DecoderFamily().PlaceholderOf(V[selector::kDecoder]))
                ReservedDecoder(name, A, NS, Received, Reliability, Decided, DecodedMessage);
            else
                SelectorError(DecoderFamily().selector_message.data(), V[selector::kDecoder]);
    }
}

void HardDecision(Real6 r, Real6 threshold, int32_t& decided, Real6& reliability) {
    // r - threshold as one stored difference in double (control/real6_double.h);
    // its sign is that of the exact difference, and threshold - r stores as
    // its negative, since both roundings are symmetric about zero.
    uint64_t doubt = 0;
    const double distance = StoredDifference(r.v, threshold.v, doubt);
    if (doubt == 0) {
        // Without branches; the rounded distance is never -0.
        decided = 2 * static_cast<int32_t>(distance >= 0.0) - 1;
        reliability = Real6{__builtin_fabs(distance)};
        return;
    }
    HardDecisionReference(r, threshold, decided, reliability);
}

void HardDecisionReference(Real6 r, Real6 threshold, int32_t& decided, Real6& reliability) {
    if (r - threshold >= 0.0L) {
        decided = 1;
        reliability = Store6(r - threshold);
    } else {
        decided = -1;
        reliability = Store6(threshold - r);
    }
}

namespace {

// A[191] the decision threshold.
void HardDecisions(const RealParams& A, int32_t NS, const RealBlock& Received,
                   RealBlock& Reliability, Word& Decided) {
    if (A[entry::kDecisionThreshold].v == 0.0) {
        // Threshold 0: r - 0 and 0 - r are exact, so the reliability is the
        // stored |r| itself (+0 for r = 0) and the decision its sign.
        // Without branches (the signs are random): |r| by clearing the sign
        // bit is r or 0 - r, a stored value never being -0.
        for (int32_t k = 1; k <= NS; ++k) {
            const double r = Received[k].v;
            Decided[k] = 2 * static_cast<int32_t>(r >= 0.0) - 1;
            Reliability[k] = Real6{__builtin_fabs(r)};
        }
        return;
    }
    for (int32_t k = 1; k <= NS; ++k)
        HardDecision(Received[k], A[entry::kDecisionThreshold], Decided[k], Reliability[k]);
}

// The first codeword equal to the decisions, or 0.
int32_t ExactMatch(int32_t NS, int32_t JU, const CodeTableArray& CodeTable, const Word& Decided) {
    for (int32_t i = 1; i <= JU; ++i) {
        int32_t j = 1;
        while (j <= NS && Decided[j] == CodeTable[i][j]) ++j;
        if (j > NS) return i;
    }
    return 0;
}

// distance[i] := the number of positions where Decided differs from row i,
// for i = 1..JU.
CHANSIM_CPU_CLONES
void RowDistancesScalar(int32_t NS, int32_t JU, const CodeTableArray& CodeTable, const Word& Decided,
                        int32_t distance[33]) {
    for (int32_t i = 1; i <= JU; ++i) {
        int32_t d = 0;
        for (int32_t j = 1; j <= NS; ++j) d += Decided[j] != CodeTable[i][j];
        distance[i] = d;
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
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
#endif

void RowDistances(int32_t NS, int32_t JU, const CodeTableArray& CodeTable, const Word& Decided,
                  int32_t distance[33]) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) {
        RowDistancesAvx2(NS, JU, CodeTable, Decided, distance);
        return;
    }
#endif
    RowDistancesScalar(NS, JU, CodeTable, Decided, distance);
}

// The unique nearest codeword; a tie for the smallest distance, or no
// codeword closer than NS, is a refusal.
#if defined(__x86_64__) && defined(__GNUC__)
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
#endif

void MinimumDistance(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                     const Word& Decided, int32_t& DecodedMessage) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (CpuHasAvx512Set()) {
        DecodedMessage = MinimumDistanceAvx512(NS, JU, CodeTable, Decided);
        return;
    }
#endif
    MinimumDistancePlain(NS, JU, CodeTable, Decided, DecodedMessage);
}

}  // namespace

void MinimumDistancePlain(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                          const Word& Decided, int32_t& DecodedMessage) {
    int32_t distance[33];
    RowDistances(NS, JU, CodeTable, Decided, distance);
    int32_t best = NS;
    int32_t second = NS;
    int32_t decoded = DecodedMessage;
    for (int32_t i = 1; i <= JU; ++i) {
        const int32_t d = distance[i];
        // The search below written as selections rather than branches (the
        // comparisons go either way at random): d < best moves the best to
        // the second place, d < second alone replaces the second.
        const bool below_best = d < best;
        const bool below_second = d < second;
        decoded = below_best ? i : decoded;
        second = below_best ? best : (below_second ? d : second);
        best = below_best ? d : best;
    }
    DecodedMessage = second == best ? 0 : decoded;
}

namespace {

// The decisions as they are, then with each symbol flipped in turn; a match
// after a flip keeps the flipped symbol, a refusal restores the decisions.
void TrialFlips(int32_t NS, int32_t JU, const CodeTableArray& CodeTable, Word& Decided,
                int32_t& DecodedMessage) {
    for (int32_t p = 1; p <= NS + 1; ++p) {
        const int32_t i = ExactMatch(NS, JU, CodeTable, Decided);
        if (i != 0) {
            DecodedMessage = i;
            return;
        }
        if (p <= NS) Decided[p] = -Decided[p];
        if (p > 1) Decided[p - 1] = -Decided[p - 1];
    }
    DecodedMessage = 0;
}

// The decisions as they are, then with the least reliable symbol (the last
// of equals) flipped; the decisions are left as they came.
void LeastReliable(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                   const RealBlock& Reliability, Word& Decided, int32_t& DecodedMessage) {
    const int32_t i = ExactMatch(NS, JU, CodeTable, Decided);
    if (i != 0) {
        DecodedMessage = i;
        return;
    }
    int32_t m = 1;
    Real6 least = Reliability[1];
    for (int32_t o = 2; o <= NS; ++o) {
        if (Reliability[o] <= least) {
            m = o;
            least = Reliability[o];
        }
    }
    Decided[m] = -Decided[m];
    DecodedMessage = ExactMatch(NS, JU, CodeTable, Decided);
    Decided[m] = -Decided[m];
}

// A[192] upper and A[193] lower threshold; values between them are erased
// (decided 0). The word is always refused.
void Erasures(const RealParams& A, int32_t NS, const RealBlock& Received, Word& Decided,
              int32_t& DecodedMessage) {
    for (int32_t k = 1; k <= NS; ++k) {
        Decided[k] = 0;
        if (Received[k] > A[entry::kErasureTop]) Decided[k] = 1;
        if (Received[k] < A[entry::kErasureBottom]) Decided[k] = -1;
    }
    DecodedMessage = 0;
}

}  // namespace

// The correlation sums in double (control/real6_double.h): each addition
// of a term CodeTable[i][k] * Received[k] to a stored sum is one rounded
// addition of stored values when the entry is -1, 0 or +1 (the term is then
// exactly +-Received[k] or a zero, and adding a zero leaves the sum as the
// extended addition does). The same best row follows, since the sums are
// the same numbers. Returns false when an entry is another integer or an
// addition is in doubt.
namespace {

// The sums of rows 1..JU, symbol by symbol across all rows, so that the
// rows' sums, which do not depend on one another, are formed side by side.
// Returns the doubt flags.
CHANSIM_CPU_CLONES
uint64_t CorrelationSumsScalar(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                               const double r[21], double c[31]) {
    uint64_t doubt = 0;
    for (int32_t i = 1; i <= JU; ++i) c[i] = 0.0;
    for (int32_t k = 1; k <= NS; ++k) {
        const double rk = r[k];
        for (int32_t i = 1; i <= JU; ++i) {
            const int32_t code = CodeTable[i][k];
            doubt |= static_cast<uint64_t>(static_cast<uint32_t>(code + 1) > 2u);
            c[i] = StoredSum(c[i], static_cast<double>(code) * rk, doubt);
        }
    }
    return doubt;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same sums four rows at a time in AVX2 lanes, every step as in
// StoredSum and Round40 (control/real6_double.h): the rounded double sum,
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

bool CorrelationAvx512Usable() {
    return CpuHasAvx512Set();
}
#endif

// The first row of largest sum.
int32_t BestRow(int32_t JU, const double c[31]) {
    int32_t decoded = 1;
    double best = c[1];
    for (int32_t i = 2; i <= JU; ++i) {
        if (c[i] > best) {
            best = c[i];
            decoded = i;
        }
    }
    return decoded;
}

}  // namespace

bool MaximumCorrelationDoubleIn(CorrelationForm form, int32_t NS, int32_t JU,
                                const CodeTableArray& CodeTable, const RealBlock& Received,
                                int32_t& DecodedMessage) {
    double r[21];
    for (int32_t k = 1; k <= NS; ++k) r[k] = AsDouble(Received[k]);
    double c[31];
    uint64_t doubt = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (form == CorrelationForm::kAvx512 && CorrelationAvx512Usable()) {
        doubt = CorrelationSumsAvx512(NS, JU, CodeTable, r, c);
    } else if (form != CorrelationForm::kScalar && JU <= 28 && __builtin_cpu_supports("avx2")) {
        doubt = CorrelationSumsAvx2(NS, JU, CodeTable, r, c);
    } else {
        doubt = CorrelationSumsScalar(NS, JU, CodeTable, r, c);
    }
#else
    (void)form;
    doubt = CorrelationSumsScalar(NS, JU, CodeTable, r, c);
#endif
    if (doubt != 0) return false;
    DecodedMessage = BestRow(JU, c);
    return true;
}

bool MaximumCorrelationDouble(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                              const RealBlock& Received, int32_t& DecodedMessage) {
    return MaximumCorrelationDoubleIn(CorrelationForm::kAvx512, NS, JU, CodeTable, Received,
                                      DecodedMessage);
}

bool MaximumCorrelationDoubleScalar(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                                    const RealBlock& Received, int32_t& DecodedMessage) {
    return MaximumCorrelationDoubleIn(CorrelationForm::kScalar, NS, JU, CodeTable, Received,
                                      DecodedMessage);
}

void MaximumCorrelationReference(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                                 const RealBlock& Received, int32_t& DecodedMessage) {
    DecodedMessage = 1;
    Real6 best = Store6(0.0L);
    for (int32_t i = 1; i <= JU; ++i) {
        Real6 c = Store6(0.0L);
        for (int32_t k = 1; k <= NS; ++k) {
            const long double term = CodeTable[i][k] * Received[k];
            c = Store6(c + term);
        }
        if (i == 1) {
            best = c;
        } else if (c > best) {
            best = c;
            DecodedMessage = i;
        }
    }
}

namespace {

// The codeword of largest correlation with the received values, the lower
// message number on a tie; never refuses.
void MaximumCorrelation(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                        const RealBlock& Received, int32_t& DecodedMessage) {
    if (MaximumCorrelationDouble(NS, JU, CodeTable, Received, DecodedMessage)) return;
    MaximumCorrelationReference(NS, JU, CodeTable, Received, DecodedMessage);
}

// A decoder not built yet: its line, a refusal, and the hard decisions so
// that the symbol statistics read defined values.
void ReservedDecoder(const char* name, const RealParams& A, int32_t NS,
                     const RealBlock& Received, RealBlock& Reliability, Word& Decided,
                     int32_t& DecodedMessage) {
    Placeholder(name);
    HardDecisions(A, NS, Received, Reliability, Decided);
    DecodedMessage = 0;
}

}  // namespace
