// Hard decisions made with the noise, ahead of the decoder.
//
// Why they are the decoder's. The coherent window channel stores the sample
// y = stored(m + g) of a symbol of level m and noise g = stored((s - 6)
// sigma) (the twelve-uniform sum s, mean 0; GaussRandomBlock and
// CoherentWindowBlock give exactly these values), and the hard decision is
// +1 exactly when y - threshold >= 0. For sigma > 0 every step from s to
// that comparison is monotone (products by a positive number, additions of
// a constant, roundings), so the decision is +1 exactly for the sums from
// the least one that gives +1: LeastSumDecidedPlus finds it by bisection on
// those very steps, once for each level +-1, and the block's decisions are
// the comparisons of its sums with it (TwelveUniformSumsAtLeast, which forms
// only the sums within a few states of their bound). The generator moves on
// by the same 12 NS draws.
//
// The correlation decoder (type 5) reads the samples themselves, but only
// for the row of largest correlation: their estimates from the generator
// states, with a bound on how far off they are, decide it wherever the
// lead of the best row is beyond what the estimates and the roundings
// could change (MaximumCorrelationWalshNear); anything closer forms the
// samples.
//
// What is not formed: the samples Received[1..NS] and the reliabilities
// (with a deviation of at most 2^90 and a threshold of at most 2^100, so
// that none of them could have stopped the run on an overflow). Nothing
// reads them but the decoder of the same block; decoder type 1 reads the
// samples only through these decisions and never the reliabilities, and
// type 5 only through the decisions and the word decided here.
// DecodeBlock then takes Decided (and the word) as they are.
#include "modem/decisions_ahead.h"

#include "base/model_table.h"
#include "base/real6_double.h"
#include "channel/channel_models.h"
#include "channel/channel_tables.h"
#include "coding/coding_tables.h"
#include "coding/decoder.h"
#include "random/uniform_sums.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

uint64_t LeastSumDecidedPlus(long double level, Real6 sigma, Real6 threshold) {
    const auto plus = [&](uint64_t units) {
        const long double s = static_cast<long double>(units) * 0x1p-59L;  // exact below 2^64
        const long double centred = s - 6.0L;
        const Real6 g = Store6(centred * sigma + Real6{0.0});
        const Real6 y = Store6(level + g);
        return y - threshold >= 0.0L;
    };
    uint64_t lo = 0;                  // plus(lo) false, unless lo is the answer 0
    uint64_t hi = uint64_t{1} << 63;  // taken as true
    if (plus(lo)) return 0;
    while (hi - lo > 1) {
        const uint64_t mid = lo + (hi - lo) / 2;
        (plus(mid) ? hi : lo) = mid;
    }
    return hi;
}

namespace {

// Decided[k] = +1 where bit k - 1 of `plus` is set, -1 elsewhere, for
// k = 1..NS (NS <= 20). Four a step in the SSE2 registers of every x86-64
// processor: each lane tests its bit and takes +1 or -1 by the test; the
// last NS % 4 one by one.
inline void WriteDecisions(uint32_t plus, int32_t NS, Word& Decided) {
    int32_t k = 1;
#if defined(__x86_64__)
    const __m128i bit = _mm_setr_epi32(1, 2, 4, 8);
    for (; k + 3 <= NS; k += 4) {
        const __m128i lanes = _mm_and_si128(_mm_set1_epi32(static_cast<int32_t>(plus >> (k - 1))), bit);
        const __m128i clear = _mm_cmpeq_epi32(lanes, _mm_setzero_si128());
        const __m128i sign = _mm_or_si128(_mm_andnot_si128(clear, _mm_set1_epi32(1)),
                                          _mm_and_si128(clear, _mm_set1_epi32(-1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&Decided[k]), sign);
    }
#endif
    for (; k <= NS; ++k) Decided[k] = 2 * static_cast<int32_t>((plus >> (k - 1)) & 1) - 1;
}

}  // namespace

bool DecideBlockAhead(const ConstantModemBlock& block, ParameterStore& P, TrialStorage& T) {
    const RealParams& A = P.A;
    const int32_t NS = block.count;
    const int32_t decoder = P.V[selector::kDecoder];
    if ((decoder != 1 && decoder != 5) || A.gaussian != GaussianForm::kSum12 || NS < 1 || NS > 20)
        return false;
    // The correlation decoder of Walsh rows only (code_digest.h).
    if (decoder == 5 && (T.Digest.ready == 0 || T.Digest.walsh == 0 || T.Digest.ns != NS ||
                         T.Digest.ju != P.JU))
        return false;
    uint32_t choice;
    if (!CoherentWindowSigns(block, A, choice)) return false;
    const Real6 sigma = A[entry::kNoiseDeviation];
    const Real6 threshold = A[entry::kDecisionThreshold];
    // Samples and distances that no store can overflow (|g| <= 6 sigma,
    // |y - threshold| below 2^105), so that the run could not have stopped
    // on a sample or a reliability not formed here: a larger deviation or
    // threshold takes the path that forms them.
    if (!(sigma.v <= 0x1p90) || !(__builtin_fabs(threshold.v) <= 0x1p100)) return false;
    DecisionBounds& cache = T.AheadBounds;
    if (cache.ready == 0 || cache.sigma_bits != DoubleBits(sigma.v) ||
        cache.threshold_bits != DoubleBits(threshold.v)) {
        cache.ready = 1;
        cache.sigma_bits = DoubleBits(sigma.v);
        cache.threshold_bits = DoubleBits(threshold.v);
        for (int i = 0; i < 2; ++i) {
            const SumBound b = MakeSumBound(LeastSumDecidedPlus(i == 0 ? -1.0L : 1.0L, sigma, threshold));
            cache.units[i] = b.units;
            cache.states_below[i] = b.states_below;
            cache.states_from[i] = b.states_from;
        }
    }
    // The bounds as the cache holds them, written once a run.
    const SumBoundFields bounds{cache.units, cache.states_below, cache.states_from};
    uint32_t plus;
    int32_t next;
    int64_t X[20];
    if (!TwelveUniformSumsAtLeast(P.IX, NS, bounds, choice, plus, next, decoder == 5 ? X : nullptr))
        return false;
    if (decoder == 5) {
        // The samples to within e each, from the state sums: the stored sum
        // s is within 2^-32 of c X, which c_d X (c_d the constant in double)
        // gives to within 2^-48; g = stored((s - 6) sigma) is then within
        // sigma 2^-31 + 2^-39 |g| of sigma (c_d X - 6), and y =
        // stored(level + g) within 2^-40 |y| of level + g, all below
        // e = sigma 2^-29 + 2^-37 (1 + 6 sigma) with the roundings of the
        // estimate itself. Every non-zero y is at least 2^-40 (a sum with
        // +-1 that nearly cancels has |g| >= 1/2, so a grid of 2^-40), and
        // with sigma <= 2^90 far from the top of the range.
        double approx[20];
        const double s = sigma.v;
        for (int32_t k = 0; k < NS; ++k) {
            // Without a branch: the levels are random.
            const double level = static_cast<double>(2 * static_cast<int32_t>((choice >> k) & 1) - 1);
            approx[k] = level + s * (static_cast<double>(X[k]) * kUniformScaleDouble - 6.0);
        }
        const double error = s * 0x1p-29 + 0x1p-37 * (1.0 + 6.0 * s);
        int32_t decoded;
        if (!MaximumCorrelationWalshNear(T.Digest, NS, P.JU, {approx, error}, decoded)) return false;
        T.DecodedMessage = decoded;
    }
    P.IX = next;
    WriteDecisions(plus, NS, T.Decided);
    T.DecidedPlus = plus;
    T.DecisionsAhead = decoder == 5 ? 2 : 1;
    return true;
}
