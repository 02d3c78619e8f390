// The message source and the codeword of one block.
#include "coding/source.h"

#include <cmath>

#include "base/cpu_dispatch.h"
#include "coding/code_digest.h"
#include "coding/encoder.h"
#include "random/random.h"
#include "random/uniform_sums.h"
#include "base/placeholders.h"
#include "coding/coding_tables.h"
#include "base/real6_double.h"
#include "base/model_table.h"

namespace {

void SineWave(int32_t n, const SourceContext& source, int32_t& MessageNumber);
void GaussMarkovSource(int32_t n, const SourceContext& source, int32_t& MessageNumber);
void RiceSource(int32_t n, const SourceContext& source, int32_t& MessageNumber);
void GivenProbabilities(int32_t JU, const RealParams& A, int32_t& IX, int32_t& MessageNumber);
void IndependentSymbols(const RealParams& A, int32_t& IX, int32_t& symbol);
bool IndependentSymbolsBlock(const RealParams& A, int32_t NS, int32_t& IX, Word& NextWord);
bool IndependentSymbolsFromStates(const SymbolSourceDigest& digest, const RealParams& A, int32_t NS,
                                  int32_t& IX, Word& NextWord);
void MarkovSymbols(int32_t n, const RealParams& A, int32_t& IX, int32_t& symbol);
void DigestMessageSource(int32_t source, int32_t JU, const RealParams& A, MessageSourceDigest& digest);
bool GivenProbabilitiesFromStates(const MessageSourceDigest& digest, int32_t JU, const RealParams& A,
                                  int32_t& IX, int32_t& MessageNumber);

}  // namespace

void MakeBlock(int32_t t, ParameterStore& P, TrialStorage& T) {
    const int32_t JU = P.JU;
    const int32_t NS = P.NS;
    const Selectors& V = P.V;
    const RealParams& A = P.A;
    int32_t& IX = P.IX;
    CodeTableArray& CodeTable = T.CodeTable;
    Real6& SourceSample = T.SourceSample;
    int32_t& MessageNumber = T.MessageNumber;
    Word& NextWord = T.NextWord;
    SourceStateArray& SourceState = T.SourceState;
    if (t == 1) {
        // The table the decoders read for the whole run: built here for the
        // message sources; the symbol sources send no codeword and leave it
        // as it is.
        if (V[selector::kSource] != 5 && V[selector::kSource] != 6)
            BuildCodeTable(V[selector::kCode], NS, JU, CodeTable, A.output);
        DigestCodeTable(NS, JU, CodeTable, T.Digest);
        T.SymbolDigest = SymbolSourceDigest{};
        DigestMessageSource(V[selector::kSource], JU, A, T.MessageDigest);
        if (V[selector::kSource] == 5) {
            const Real6 p = A[entry::kPlusProbability];
            T.SymbolDigest = SymbolSourceDigest{1, DoubleBits(p.v), LargestStateAtMost(p)};
        }
    }
    if (V[selector::kSource] == 5 && IndependentSymbolsFromStates(T.SymbolDigest, A, NS, IX, NextWord))
        return;
    if (V[selector::kSource] == 5 && IndependentSymbolsBlock(A, NS, IX, NextWord)) return;
    if (V[selector::kSource] == 5 || V[selector::kSource] == 6) {
        // Symbol sources: each symbol follows on the one before it in the
        // stream, the first of a block on the last of the previous block.
        // Symbol numbers count on in 32 bits, wrapping like the run's counters.
        const int64_t first = (static_cast<int64_t>(t) - 1) * NS;
        for (int32_t k = 1; k <= NS; ++k) {
            NextWord[k] = NextWord[k == 1 ? NS : k - 1];
            const int32_t n = static_cast<int32_t>(first + k);
            MessageSource(n, SourceContext{V, JU, A, IX, SourceSample, SourceState}, NextWord[k]);
        }
        return;
    }
    if (V[selector::kSource] != 4 || !GivenProbabilitiesFromStates(T.MessageDigest, JU, A, IX, MessageNumber))
        MessageSource(t, SourceContext{V, JU, A, IX, SourceSample, SourceState}, MessageNumber);
    // A number outside 1..JU (a fixed message out of range, probabilities
    // that never reach the draw, a placeholder source) sends the nearest row.
    if (MessageNumber < 1) MessageNumber = 1;
    if (MessageNumber > JU) MessageNumber = JU;
    for (int32_t k = 1; k <= NS; ++k) NextWord[k] = CodeTable[MessageNumber][k];
}

void MessageSource(int32_t n, const SourceContext& source, int32_t& Out) {
    const Selectors& V = source.V;
    const int32_t JU = source.JU;
    const RealParams& A = source.A;
    int32_t& IX = source.IX;
    switch (V[selector::kSource]) {
        case 1: SineWave(n, source, Out); break;
        case 2: GaussMarkovSource(n, source, Out); break;
        case 3: RiceSource(n, source, Out); break;
        case 4: GivenProbabilities(JU, A, IX, Out); break;
        case 5: IndependentSymbols(A, IX, Out); break;
        case 6: MarkovSymbols(n, A, IX, Out); break;
        case 7: Out = RoundToInt32(A[entry::kFixedMessage]); break;
        default:
            if (const char* name = SourceFamily().PlaceholderOf(V[selector::kSource]))
                Placeholder(A.output, name);
            else
                SelectorError(A.output, SourceFamily().selector_message.data(), V[selector::kSource]);
    }
}

void NextSinePhase(const RealParams& A, Real6& phase) {
    const long double kTwoPi = 6.28318530717958647692L;
    const long double x = phase + A[entry::kSineStep];
    const long double turns = truncl(x / kTwoPi);
    phase = Store6(x - turns * kTwoPi);
}

void Quantize(Real6& SourceSample, int32_t JU, Real6 upper, Real6 lower, int32_t& MessageNumber) {
    const long double span = upper - lower;
    const long double levels = JU - 1;
    const Real6 step = Store6(span / levels);  // JU = 1: division by zero
    if (SourceSample > upper) SourceSample = upper;
    if (SourceSample < lower) SourceSample = lower;
    const long double above = SourceSample - lower;
    const long double level = above / step + 1.5L;
    MessageNumber = TruncToInt32(level);
}

namespace {

// A[1] initial phase, A[2] phase step per block, A[5]/A[6] quantiser range.
void SineWave(int32_t n, const SourceContext& source, int32_t& MessageNumber) {
    const int32_t JU = source.JU;
    const RealParams& A = source.A;
    Real6& SourceSample = source.SourceSample;
    SourceStateArray& SourceState = source.SourceState;
    if (n == 1) SourceState[3] = A[entry::kSinePhase];
    NextSinePhase(A, SourceState[3]);
    SourceSample = Store6(sinl(SourceState[3]) + 1.0L);
    Quantize(SourceSample, JU, A[entry::kQuantiserTop], A[entry::kQuantiserBottom], MessageNumber);
}

// A[1] mean, A[2] deviation, A[3] correlation between blocks.
void GaussMarkovSource(int32_t n, const SourceContext& source, int32_t& MessageNumber) {
    const int32_t JU = source.JU;
    const RealParams& A = source.A;
    int32_t& IX = source.IX;
    Real6& SourceSample = source.SourceSample;
    SourceStateArray& SourceState = source.SourceState;
    GaussMarkov({A.gaussian, A[entry::kProcessDeviation], A[entry::kProcessCorrelation]}, IX,
                SourceState[1], n);
    SourceSample = Store6(SourceState[1] + A[entry::kProcessMean]);
    Quantize(SourceSample, JU, A[entry::kQuantiserTop], A[entry::kQuantiserBottom], MessageNumber);
}

// A[2] deviation, A[3] correlation, A[4] constant component.
void RiceSource(int32_t n, const SourceContext& source, int32_t& MessageNumber) {
    const int32_t JU = source.JU;
    const RealParams& A = source.A;
    int32_t& IX = source.IX;
    Real6& SourceSample = source.SourceSample;
    SourceStateArray& SourceState = source.SourceState;
    SourceSample =
        RiceMarkov({A.gaussian, A[entry::kProcessDeviation], A[entry::kProcessCorrelation]},
                   A[entry::kRiceConstant], IX, {SourceState[1], SourceState[2]}, n);
    Quantize(SourceSample, JU, A[entry::kQuantiserTop], A[entry::kQuantiserBottom], MessageNumber);
}

// A[1..JU] the probabilities of the messages. A draw that the cumulative
// sum never reaches leaves the message number as it was.
void GivenProbabilities(int32_t JU, const RealParams& A, int32_t& IX, int32_t& MessageNumber) {
    int32_t next;
    Real6 u;
    UniformRandom(IX, next, u);
    IX = next;
    // The running sum as stored sums in double (base/real6_double.h);
    // at the first sum in doubt the search starts again in extended
    // precision, which finds the same sums up to there.
    // Equal probabilities that are a power of two p (JU = 2^k equally likely
    // messages): the stored running sums are i * p exactly (at most 5
    // significant bits), so the first sum that reaches u is the one of
    // i = ceil(u / p), at least 1, and u / p is exact; past JU none does.
    {
        // Stored values are equal exactly when their bits are (no -0, no NaN).
        const uint64_t p_bits = DoubleBits(A[1].v);
        bool equal = A[1].v > 0.0 && (p_bits & ((uint64_t{1} << 52) - 1)) == 0;
        uint64_t differ = 0;
        for (int32_t i = 2; i <= JU; ++i) differ |= DoubleBits(A[i].v) ^ p_bits;
        equal = equal && differ == 0;
        if (equal && JU >= 1) {
            // 1 / p for p = 2^e is 2^-e: its exponent field is 2046 minus p's
            // (p from 2^-128 to 2^126 keeps it a normal number).
            const double inverse = BitsDouble((2046 - (p_bits >> 52)) << 52);
            const double q = u.v * inverse;  // exact: a power of two
            if (q <= static_cast<double>(JU)) MessageNumber = q <= 1.0 ? 1 : static_cast<int32_t>(std::ceil(q));
            return;
        }
    }
#if defined(__x86_64__)
    // In the vector registers (StoredSumSse2); the doubt is looked at once,
    // after the search: a sum in doubt makes the whole search start again,
    // so what was found after it does not count.
    __m128i doubt = _mm_setzero_si128();
    __m128d running = _mm_setzero_pd();
    const __m128d draw = _mm_set_sd(u.v);
    int32_t found = 0;
    for (int32_t i = 1; i <= JU; ++i) {
        running = StoredSumSse2(running, _mm_set_sd(A[i].v), doubt);
        if (_mm_comige_sd(running, draw)) {
            found = i;
            break;
        }
    }
    if (_mm_movemask_epi8(doubt) == 0) {
        if (found != 0) MessageNumber = found;
        return;
    }
#else
    uint64_t doubt = 0;
    double running = 0.0;
    for (int32_t i = 1; i <= JU; ++i) {
        running = StoredSum(running, A[i].v, doubt);
        if (doubt != 0) break;
        if (running >= u.v) {
            MessageNumber = i;
            return;
        }
    }
    if (doubt == 0) return;
#endif
    Real6 cum = Store6(0.0L);
    for (int32_t i = 1; i <= JU; ++i) {
        cum = Store6(cum + A[i]);
        if (cum >= u) {
            MessageNumber = i;
            return;
        }
    }
}

// The NS symbols of source 5 at once: the same draws and the same symbols
// as IndependentSymbols symbol after symbol (it does not look at the
// symbol before), the uniform numbers formed side by side from the block's
// first state (uniform_sums.h). False, with nothing drawn, where that form
// declines.
bool IndependentSymbolsBlock(const RealParams& A, int32_t NS, int32_t& IX, Word& NextWord) {
    uint64_t units[20];
    int32_t next;
    if (NS < 1 || NS > 20 || !UniformUnitsBlock(IX, NS, units, next)) return false;
    IX = next;
    const double p = A[entry::kPlusProbability].v;
    for (int32_t k = 1; k <= NS; ++k) {
        // u has 40 significant bits: exact in double.
        const double u = static_cast<double>(static_cast<int64_t>(units[k - 1])) * 0x1p-59;
#if defined(__x86_64__)
        // The comparison as a vector mask, so that no branch follows it (the
        // outcome is random; the compiler would branch on p >= u).
        const int32_t up = _mm_movemask_pd(_mm_cmpge_sd(_mm_set_sd(p), _mm_set_sd(u))) & 1;
#else
        const int32_t up = static_cast<int32_t>(p >= u);
#endif
        NextWord[k] = 2 * up - 1;
    }
    return true;
}

// The NS symbols of source 5 from the generator states alone: the draw u
// of a state x is at most p exactly for x <= LargestStateAtMost(p)
// (random.h), so p >= u, the test of IndependentSymbols, is x <= that
// state, and no draw needs forming. The same states and symbols as draw
// after draw; false, with nothing drawn, where the digest is not for this
// probability or the seed is one the state form does not take.
bool IndependentSymbolsFromStates(const SymbolSourceDigest& digest, const RealParams& A, int32_t NS,
                                  int32_t& IX, Word& NextWord) {
    if (digest.ready == 0 || digest.probability_bits != DoubleBits(A[entry::kPlusProbability].v) ||
        NS < 1 || NS > 20)
        return false;
    uint32_t plus;
    int32_t next;
    if (!StatesAtMost(IX, NS, digest.plus_up_to, plus, next)) return false;
    IX = next;
    for (int32_t k = 1; k <= NS; ++k) NextWord[k] = 2 * static_cast<int32_t>((plus >> (k - 1)) & 1) - 1;
    return true;
}

// The running sums of source 4 as the reference stores them, once: the
// draw u of state x reaches sum i (u <= cum_i) exactly for x <= up_to[i] =
// LargestStateAtMost(cum_i) (random.h), whatever the sums' order.
void DigestMessageSource(int32_t source, int32_t JU, const RealParams& A, MessageSourceDigest& digest) {
    digest = MessageSourceDigest{};
    if (source != 4 || JU < 1 || JU > 30) return;
    digest.ju = JU;
    digest.rising = 1;
    Real6 cum = Store6(0.0L);
    for (int32_t i = 1; i <= JU; ++i) {
        digest.probability_bits[i] = DoubleBits(A[i].v);
        cum = Store6(cum + A[i]);
        digest.up_to[i] = LargestStateAtMost(cum);
        if (i > 1 && digest.up_to[i] < digest.up_to[i - 1]) digest.rising = 0;
    }
    // Bucket b holds the states lo..hi = b * 2^23 .. (b + 1) * 2^23 - 1. A
    // bound below lo is passed by all of them, a bound at or above hi by
    // none; only a bound in lo..hi - 1 splits the bucket. With no such
    // bound the split is hi, which no state of the bucket passes.
    for (int64_t b = 0; b < 256; ++b) {
        const int64_t lo = b << kMessageBucketShift;
        const int64_t hi = lo + (int64_t{1} << kMessageBucketShift) - 1;
        int32_t below = 0, inside = 0;
        int64_t split = hi;
        for (int32_t i = 1; i <= JU; ++i) {
            if (digest.up_to[i] < lo) {
                ++below;
            } else if (digest.up_to[i] < hi) {
                ++inside;
                split = digest.up_to[i];
            }
        }
        digest.bucket_below[b] = inside > 1 ? -1 : below;
        digest.bucket_split[b] = split;
    }
    digest.ready = 1;
}

// Source 4 from the generator state alone: the first message whose running
// sum the draw reaches is the first i with next <= up_to[i], the same
// comparisons as GivenProbabilities makes on the draw; none leaves the
// message as it was. With sums that never fall that is one more than the
// count of bounds below the state. False, with nothing drawn, where the
// digest is not for these probabilities or the seed is one the state form
// does not take.
// Not inlined: inlined into MakeBlock it made the x87 steps of the
// channels that follow it (the envelope channel's rounding) half as fast
// again, measured on the shipped example, for no gain here.
// Compiled for x86-64-v3 too, where the two loops over the messages run in
// 256-bit lanes (64-bit compares); integer steps only, so both copies give
// the same message.
[[gnu::noinline]] CHANSIM_CPU_CLONES bool GivenProbabilitiesFromStates(const MessageSourceDigest& digest, int32_t JU, const RealParams& A,
                                  int32_t& IX, int32_t& MessageNumber) {
    if (digest.ready == 0 || digest.ju != JU || IX < 1 || IX > 2147483646) return false;
    uint64_t differ = 0;
    for (int32_t i = 1; i <= JU; ++i) differ |= DoubleBits(A[i].v) ^ digest.probability_bits[i];
    if (differ != 0) return false;
    const int64_t next = int64_t{IX} * 16807 % 2147483647;
    IX = static_cast<int32_t>(next);
    if (digest.rising != 0) {
        // The count of bounds below the state (next > up_to[i]) from its
        // bucket: the bounds wholly below it and the one that may split it,
        // the same comparisons as the count over all JU bounds; a count of
        // JU is a draw above every sum, which leaves the message.
        const int64_t b = next >> kMessageBucketShift;  // next < 2^31: 0..255
        const int32_t passed = digest.bucket_below[b];
        if (passed >= 0) {
            const int32_t count = passed + static_cast<int32_t>(next > digest.bucket_split[b]);
            if (count < JU) MessageNumber = count + 1;
            return true;
        }
        if (next > digest.up_to[JU]) return true;  // no sum reached
        int32_t below = 0;
        for (int32_t i = 1; i < JU; ++i) below += static_cast<int32_t>(next > digest.up_to[i]);
        MessageNumber = below + 1;
        return true;
    }
    for (int32_t i = 1; i <= JU; ++i) {
        if (next <= digest.up_to[i]) {
            MessageNumber = i;
            return true;
        }
    }
    return true;
}

// A[1] the probability of +1.
void IndependentSymbols(const RealParams& A, int32_t& IX, int32_t& symbol) {
    int32_t next;
    Real6 u;
    UniformRandom(IX, next, u);
    IX = next;
    // Without a branch, since the outcome is random: the stored values
    // compare in double as they do in extended precision.
#if defined(__x86_64__)
    symbol = 2 * (_mm_movemask_pd(
                      _mm_cmpge_sd(_mm_set_sd(A[entry::kPlusProbability].v), _mm_set_sd(u.v))) &
                  1) -
             1;
#else
    symbol = 2 * static_cast<int32_t>(A[entry::kPlusProbability].v >= u.v) - 1;
#endif
}

// Binary Markov chain on the preceding symbol (given in symbol): A[1] the
// probability of +1 for the first symbol of the run, A[2] of +1 staying +1,
// A[3] of -1 changing to +1.
void MarkovSymbols(int32_t n, const RealParams& A, int32_t& IX, int32_t& symbol) {
    int32_t next;
    Real6 u;
    UniformRandom(IX, next, u);
    IX = next;
    if (n == 1) {
        symbol = A[entry::kFirstPlusProbability] > u ? 1 : -1;
    } else if (symbol == 1) {
        symbol = A[entry::kPlusAfterPlus] >= u ? 1 : -1;
    } else {
        symbol = A[entry::kPlusAfterMinus] > u ? 1 : -1;
    }
}

}  // namespace
