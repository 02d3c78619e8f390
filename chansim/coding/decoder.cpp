// Decoding of one received block: symbol decisions and the message number
// (0 for a refusal to decode).
#include "coding/decoder.h"

// The scalar forms and the run-time choice of kernel are here; the
// instruction-set kernels are in decoder_avx2.cpp and decoder_avx512.cpp.
#include "coding/decoder_kernels.h"

#include "base/cpu_dispatch.h"
#include "base/placeholders.h"
#include "coding/coding_tables.h"
#include "base/real6_double.h"
#include "coding/code_digest.h"

using namespace decoder_detail;

namespace {

void HardDecisions(const RealParams& A, int32_t NS, const RealBlock& Received,
                   RealBlock& Reliability, Word& Decided);
void MinimumDistance(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                     const Word& Decided, int32_t& DecodedMessage);
void TrialFlips(int32_t NS, int32_t JU, const CodeTableArray& CodeTable, Word& Decided,
                int32_t& DecodedMessage);
void LeastReliable(const ParameterStore& P, TrialStorage& T);
void Erasures(const RealParams& A, int32_t NS, const RealBlock& Received, Word& Decided,
              int32_t& DecodedMessage);
void MaximumCorrelation(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                        const RealBlock& Received, int32_t& DecodedMessage);
void ReservedDecoder(const char* name, const ParameterStore& P, TrialStorage& T);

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
            // Unless the symbol chain made the decisions with the noise
            // (modem/decisions_ahead.h), which this decoder alone allows.
            if (T.DecisionsAhead == 1) {
                // The mask of the decisions made with the noise, as they are.
                if (!MinimumDistanceFromMask(T.Digest, NS, JU, T.DecidedPlus, DecodedMessage))
                    MinimumDistance(NS, JU, CodeTable, Decided, DecodedMessage);
                break;
            }
            HardDecisions(A, NS, Received, Reliability, Decided);
            if (!MinimumDistanceFromDigest(T.Digest, NS, JU, Decided, DecodedMessage))
                MinimumDistance(NS, JU, CodeTable, Decided, DecodedMessage);
            break;
        case 2:
            HardDecisions(A, NS, Received, Reliability, Decided);
            TrialFlips(NS, JU, CodeTable, Decided, DecodedMessage);
            break;
        case 3:
            HardDecisions(A, NS, Received, Reliability, Decided);
            LeastReliable(P, T);
            break;
        case 4: Erasures(A, NS, Received, Decided, DecodedMessage); break;
        case 5:
            // The symbol decisions of the hard decoders, for the symbol
            // statistics; the word itself is decoded on the raw values.
            // The symbol chain may have decided the word and the symbols
            // with the noise (modem/decisions_ahead.h).
            if (T.DecisionsAhead == 2) break;
            HardDecisions(A, NS, Received, Reliability, Decided);
            if (!MaximumCorrelationWalsh(T.Digest, NS, JU, Received, DecodedMessage))
                MaximumCorrelation(NS, JU, CodeTable, Received, DecodedMessage);
            break;
        default:
            if (const char* name = DecoderFamily().PlaceholderOf(V[selector::kDecoder]))
                ReservedDecoder(name, P, T);
            else
                SelectorError(A.output, DecoderFamily().selector_message.data(), V[selector::kDecoder]);
    }
}

void HardDecision(Real6 r, Real6 threshold, int32_t& decided, Real6& reliability) {
    // r - threshold as one stored difference in double (base/real6_double.h);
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

bool MinimumDistanceFromDigest(const CodeTableDigest& digest, int32_t NS, int32_t JU,
                               const Word& Decided, int32_t& DecodedMessage) {
    if (digest.ready == 0 || digest.ns != NS || digest.ju != JU) return false;
    if (digest.any_signed == 0) {
        // No entry is +1 or -1 (the table of a symbol source stays 0): every
        // row lies NS from any decisions, so none is nearer than NS and the
        // word is refused, whatever was received.
        DecodedMessage = 0;
        return true;
    }
    uint32_t mask = 0;
    for (int32_t k = 1; k <= NS; ++k) mask |= static_cast<uint32_t>(Decided[k] > 0) << (k - 1);
    DecodedMessage = NS <= 8 ? digest.nearest[mask] : NearestRowOfMask(digest, mask);
    return true;
}

bool MinimumDistanceFromMask(const CodeTableDigest& digest, int32_t NS, int32_t JU, uint32_t plus,
                             int32_t& DecodedMessage) {
    if (digest.ready == 0 || digest.ns != NS || digest.ju != JU) return false;
    // As MinimumDistanceFromDigest, whose mask of the decisions this is.
    if (digest.any_signed == 0)
        DecodedMessage = 0;
    else
        DecodedMessage = NS <= 8 ? digest.nearest[plus] : NearestRowOfMask(digest, plus);
    return true;
}

namespace {

// The Walsh-Hadamard transform of w[0..n-1] in place: w[j] becomes the sum
// over k of (-1)^popcount(j & k) w[k], by the butterflies of the fast
// transform, each output a pairwise sum of log2(n) levels.
template <int n>
void WalshTransform(double w[]) {
    for (int h = 1; h < n; h <<= 1)
        for (int i = 0; i < n; i += 2 * h)
            for (int j = i; j < i + h; ++j) {
                const double a = w[j];
                const double b = w[j + h];
                w[j] = a + b;
                w[j + h] = a - b;
            }
}

// Whether the digest holds the +-Walsh rows of this table, of a length
// the transform takes.
bool WalshDigestFits(const CodeTableDigest& digest, int32_t NS, int32_t JU) {
    if (digest.ready == 0 || digest.walsh == 0 || digest.ns != NS || digest.ju != JU) return false;
    return NS == 16 || NS == 8 || NS == 4 || NS == 2 || NS == 1;
}

// The row of the largest transform value that leads every other row by more
// than `margin`, or 0: the transform of w[0..NS-1] in place, then the
// comparisons. Only additions, subtractions, products by +-1 and
// comparisons, each exact or correctly rounded in either copy of the
// clones, so both give the same row.
CHANSIM_CPU_CLONES
int32_t WalshLeader(const CodeTableDigest& digest, int32_t NS, int32_t JU, double w[16], double margin) {
    switch (NS) {
        case 16: WalshTransform<16>(w); break;
        case 8: WalshTransform<8>(w); break;
        case 4: WalshTransform<4>(w); break;
        case 2: WalshTransform<2>(w); break;
        default: break;
    }
    // Without branches on the sums (which row leads is random): the largest
    // sum, the rows within the margin of it (exactly one, the leader, or
    // the call is too close), and that row.
    double c[32];
    double best = -__builtin_inf();
    for (int32_t i = 1; i <= JU; ++i) {
        c[i] = digest.walsh_sign[i] * w[digest.walsh_index[i]];
        best = c[i] > best ? c[i] : best;
    }
    const double near = best - margin;
    int32_t leaders = 0;
    int32_t best_row = 0;
    for (int32_t i = 1; i <= JU; ++i) {
        const int32_t close = static_cast<int32_t>(c[i] >= near);
        leaders += close;
        best_row += close * i;
    }
    return leaders == 1 ? best_row : 0;
}

}  // namespace

// Why it decodes as the reference. Let the received values r_k be stored
// values with S = sum |r_k| <= 2^100 and every non-zero |r_k| >= 2^-80, and
// let x_i be the exact correlation of row i. The reference adds the terms
// +-r_k one after the other, each addition rounded to 64 bits and then
// stored (40 bits): all r_k are whole multiples of g = 2^-119, and so is
// every rounded partial sum (a value of at most 40 bits on that grid is
// kept as it is, a larger one goes to a multiple of a coarser power of
// two), so no partial sum is below 2^-119 unless it is 0, none is near the
// top of the range (each is at most 2S), and every rounding is relative:
// each step errs by at most (2^-64 + 2^-40 + 2^-104) 2S < 2^-38 S, the NS
// <= 20 steps by less than 2^-33 S. The fast transform forms x_i as
// pairwise sums in double, at most 4 levels (n <= 16): an error below
// 4 * 2^-53 * 2S < 2^-49 S. So each reference sum c_i and computed w_i
// differ by less than 2^-32 S. If the largest w_b exceeds every other w_i
// by more than 2^-30 S (the difference computed in double, off by at most
// 2^-51 S), then c_b > c_i for every i != b: row b is the unique largest
// sum, which the reference (the first row of largest sum) decodes. Any
// closer call, a table that is not all +-Walsh rows, or values outside the
// bounds return false, and the sums are formed one by one.
bool MaximumCorrelationWalsh(const CodeTableDigest& digest, int32_t NS, int32_t JU,
                             const RealBlock& Received, int32_t& DecodedMessage) {
    if (!WalshDigestFits(digest, NS, JU)) return false;
    double w[16];
    double total = 0.0;
    bool tiny = false;
    for (int32_t k = 0; k < NS; ++k) {
        const double r = Received[k + 1].v;
        const double magnitude = __builtin_fabs(r);
        total += magnitude;
        tiny = tiny || (magnitude != 0.0 && magnitude < 0x1p-80);
        w[k] = r;
    }
    // total is S to within a relative 2^-48; the bounds keep a safe margin.
    if (tiny || !(total <= 0x1p99)) return false;
    // 2^-30 S, with S up to 2^-48 above total: 2^-29 total is more, also
    // after the rounding of the subtraction (at most 2^-53 S).
    const int32_t row = WalshLeader(digest, NS, JU, w, 0x1p-29 * total);
    if (row == 0) return false;
    DecodedMessage = row;
    return true;
}

// As MaximumCorrelationWalsh, with the received values r_k known only to
// within e = `error` each: S <= total + NS e (total the sum of the
// estimates' magnitudes), each exact correlation within NS e of the
// estimates' one, which the transform forms to within 2^-49 (total + NS e),
// and the reference's sums c_i within 2^-33 S of the exact ones (the bound
// beside MaximumCorrelationWalsh, whose conditions on the values the
// caller guarantees, S aside, checked here). So each c_i is within
// D = NS e + 2^-32 (total + NS e) of the computed w_i, and a lead of more
// than 2 D + 2^-50 (total + NS e) in the w's is a lead in the c's; the
// margin taken, 2 NS e + 2^-29 (total + NS e), is more.
bool MaximumCorrelationWalshNear(const CodeTableDigest& digest, int32_t NS, int32_t JU,
                                 const ReceivedEstimates& estimates, int32_t& DecodedMessage) {
    const double* approx = estimates.approx;
    const double error = estimates.error;
    if (!WalshDigestFits(digest, NS, JU)) return false;
    if (!(error >= 0.0) || !(error <= 0x1p60)) return false;
    double w[16];
    double total = 0.0;
    for (int32_t k = 0; k < NS; ++k) {
        w[k] = approx[k];
        total += __builtin_fabs(approx[k]);
    }
    // total within a relative 2^-48 of the sum of magnitudes: 2 NS e and
    // a relative 2^-40 more cover it.
    const double span = (total + 2.0 * NS * error) * (1.0 + 0x1p-40);
    if (!(span <= 0x1p99)) return false;
    const double margin = (2.0 * NS * error + 0x1p-29 * span) * (1.0 + 0x1p-40);
    const int32_t row = WalshLeader(digest, NS, JU, w, margin);
    if (row == 0) return false;
    DecodedMessage = row;
    return true;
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
void LeastReliable(const ParameterStore& P, TrialStorage& T) {
    const int32_t NS = P.NS;
    const int32_t JU = P.JU;
    const CodeTableArray& CodeTable = T.CodeTable;
    const RealBlock& Reliability = T.Reliability;
    Word& Decided = T.Decided;
    int32_t& DecodedMessage = T.DecodedMessage;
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

// The correlation sums in double (base/real6_double.h): each addition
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

bool MaximumCorrelationDoubleIn(CorrelationForm form, const CorrelationBlock& block,
                                int32_t& DecodedMessage) {
    const int32_t NS = block.NS;
    const int32_t JU = block.JU;
    const CodeTableArray& CodeTable = block.CodeTable;
    const RealBlock& Received = block.Received;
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
    return MaximumCorrelationDoubleIn(CorrelationForm::kAvx512, {NS, JU, CodeTable, Received},
                                      DecodedMessage);
}

bool MaximumCorrelationDoubleScalar(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                                    const RealBlock& Received, int32_t& DecodedMessage) {
    return MaximumCorrelationDoubleIn(CorrelationForm::kScalar, {NS, JU, CodeTable, Received},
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
void ReservedDecoder(const char* name, const ParameterStore& P, TrialStorage& T) {
    Placeholder(P.A.output, name);
    HardDecisions(P.A, P.NS, T.Received, T.Reliability, T.Decided);
    T.DecodedMessage = 0;
}

}  // namespace
