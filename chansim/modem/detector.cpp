// The carrier reference of the synchronous detector: cos and sin of the
// reference phase error for every symbol.
#include "modem/detector.h"

#include <cmath>

#include "random/random.h"
#include "base/placeholders.h"
#include "modem/gauss_ahead.h"
#include "modem/modem_tables.h"

namespace {

// kReference: whether the reference vector is formed (the run), or only the
// state it carries is advanced (the state pass, SyncDetectorState). Chosen
// when compiled, so that the run's form carries no test for the pass.
// Where the reference's cos and sin of the phase error are written.
struct ReferenceOut {
    Real6& cos_phi;
    Real6& sin_phi;
};

// `ahead`: where the state pass takes the reference noise's draws from
// (nullptr in the run).
template <bool kReference>
void RandomInversions(int32_t n, const ModelContext& context, ReferenceOut out,
                      GaussSumsAhead* ahead);
template <bool kReference>
void LockDetector(int32_t n, const ModelContext& context, Real6 fading, ReferenceOut out,
                  GaussSumsAhead* ahead);

}  // namespace

void SyncDetector(int32_t n, const ModelContext& context, Real6 fading, Real6& cos_phi,
                  Real6& sin_phi) {
    const Selectors& V = context.V;
    switch (V[selector::kDetector]) {
        case 0:
        case 1:
            break;
        case 2: RandomInversions<true>(n, context, {cos_phi, sin_phi}, nullptr); return;
        case 3: LockDetector<true>(n, context, fading, {cos_phi, sin_phi}, nullptr); return;
        default:
            if (const char* name = DetectorFamily().PlaceholderOf(V[selector::kDetector]))
                Placeholder(context.A.output, name);
            else
                SelectorError(context.A.output, DetectorFamily().selector_message.data(), V[selector::kDetector]);
    }
    // The ideal reference; a reserved detector type works as the ideal one.
    cos_phi = Store6(1.0L);
    sin_phi = Store6(0.0L);
}

void SyncDetectorState(int32_t n, const ModelContext& context, Real6 fading,
                       GaussSumsAhead* ahead) {
    Real6 cos_phi, sin_phi;  // not formed
    switch (context.V[selector::kDetector]) {
        case 2: RandomInversions<false>(n, context, {cos_phi, sin_phi}, ahead); return;
        case 3: LockDetector<false>(n, context, fading, {cos_phi, sin_phi}, ahead); return;
        default:
            // The ideal reference carries nothing and draws nothing; a value
            // that writes (a placeholder, a selector message) never reaches
            // the state pass.
            return;
    }
}

namespace {

// The reference vector of one symbol: its static components in phase (a)
// and in quadrature (b), the spread of its noise and its sign.
struct ReferenceVector {
    long double a;
    long double b;
    Real6 sigma;
    Real6 sign;
};

// The reference vector: static components a and b plus Gauss-Markov noise
// of spread sigma (S[3] in phase, S[4] in quadrature), normalised, with
// the sign of the reference. A vector of length 0 stops the run with a
// division by zero.
template <bool kReference>
void Reference(int32_t n, const ModelContext& context, const ReferenceVector& vector,
               ReferenceOut out, GaussSumsAhead* ahead) {
    const RealParams& A = context.A;
    ModelState& S = context.S;
    const GaussMarkovLaw law{A.gaussian, vector.sigma, A[entry::kReferenceCorrelation]};
    const MarkovPair x{S[slot::kReferenceNoise], S[slot::kReferenceNoiseQuadrature]};
    if (ahead)
        GaussMarkovPairAhead(law, context.IX, x, n, *ahead);
    else
        GaussMarkovPair(law, context.IX, x, n);
    // The state pass needs the noise it carries, not the reference, which
    // only the receiver's sample reads.
    if constexpr (kReference) {
        const long double inphase = vector.a + S[slot::kReferenceNoise];
        const long double quadrature = vector.b + S[slot::kReferenceNoiseQuadrature];
        const Real6 length = Store6(sqrtl(inphase * inphase + quadrature * quadrature));
        out.cos_phi = Store6(vector.sign * inphase / length);
        out.sin_phi = Store6(vector.sign * quadrature / length);
    } else {
        (void)out;
    }
}

void Draw(int32_t& IX, Real6& u) {
    int32_t next;
    UniformRandom(IX, next, u);
    IX = next;
}

// The reference flips its sign with probability A[141] per symbol and keeps
// it until the next flip.
template <bool kReference>
void RandomInversions(int32_t n, const ModelContext& context, ReferenceOut out,
                      GaussSumsAhead* ahead) {
    const RealParams& A = context.A;
    ModelState& S = context.S;
    if (n == 1) S[slot::kReferenceSign] = Store6(1.0L);
    Real6 u;
    Draw(context.IX, u);
    if (A[entry::kInversionProbability] > u)
        S[slot::kReferenceSign] = Store6(-S[slot::kReferenceSign]);
    const Real6 b = A[entry::kReferenceQuadrature];
    Reference<kReference>(
        n, context, {fabsl(1.0L - b), b, A[entry::kReferenceDeviation], S[slot::kReferenceSign]},
        out, ahead);
}

// The lock detector counts weak symbols (fading amplitude below A[145]) in
// lock and strong ones out of lock. Out of lock the reference is pure
// noise; at a regained lock its sign is inverted with probability A[148].
template <bool kReference>
void LockDetector(int32_t n, const ModelContext& context, Real6 fading, ReferenceOut out,
                  GaussSumsAhead* ahead) {
    const RealParams& A = context.A;
    ModelState& S = context.S;
    Real6& counter = S[slot::kDetectorLockCounter];
    if (n == 1) {
        S[slot::kReferenceSign] = Store6(1.0L);
        counter = Store6(A[entry::kDetectorWeakSymbols] + 1.0L);
    }
    const bool strong = A[entry::kDetectorWeakFading] <= fading;
    if (counter >= 0.0L) {
        if (strong) {
            counter = Store6(A[entry::kDetectorWeakSymbols] + 1.0L);
        } else {
            counter = Store6(counter - 1.0L);
            if (counter <= 0.5L) counter = Store6(-A[entry::kDetectorStrongSymbols] - 1.0L);
        }
    } else if (strong) {
        counter = Store6(counter + 1.0L);
        if (counter >= -0.5L) {
            counter = Store6(A[entry::kDetectorWeakSymbols] + 1.0L);
            Real6 u;
            Draw(context.IX, u);
            S[slot::kReferenceSign] = Store6(1.0L);
            if (A[entry::kRelockInversion] >= u) S[slot::kReferenceSign] = Store6(-1.0L);
        }
    } else {
        counter = Store6(-A[entry::kDetectorStrongSymbols] - 1.5L);
    }

    if (counter >= 0.0L) {
        const Real6 b = A[entry::kReferenceQuadrature];
        const Real6 sigma = Store6(A[entry::kReferenceDeviation] / fading);
        Reference<kReference>(n, context, {fabsl(1.0L - b), b, sigma, S[slot::kReferenceSign]},
                              out, ahead);
    } else {
        Reference<kReference>(n, context, {0.0L, 0.0L, Store6(1.0L), S[slot::kReferenceSign]},
                              out, ahead);
    }
}

}  // namespace
