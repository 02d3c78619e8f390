// Timing offset of the receiver's sampling instant for every symbol.
#include "modem/sync_errors.h"

#include <cmath>

#include "random/random.h"
#include "base/placeholders.h"
#include "modem/gauss_ahead.h"
#include "modem/modem_tables.h"

namespace {

// One period of the synchronisation reference in radians, to seven figures.
constexpr long double kPeriod = 6.283186L;

// The reference vector's in-phase offset w (1 in lock, 0 for pure noise)
// and the spread sigma of the Gauss-Markov noise on both its components.
struct ReferenceVector {
    long double w;
    Real6 sigma;
};

void ReferencePhase(int32_t n, const ModelContext& context, const ReferenceVector& reference,
                    Real6& tau);
void LockCounter(int32_t n, const RealParams& A, ModelState& S, Real6 fading);

}  // namespace

void SyncErrors(int32_t n, const ModelContext& context, Real6 fading, Real6& tau) {
    const RealParams& A = context.A;
    const Selectors& V = context.V;
    int32_t& IX = context.IX;
    ModelState& S = context.S;
    switch (V[selector::kTiming]) {
        case 1: tau = A[entry::kTimingOffset]; return;
        case 2:
            GaussMarkov({A.gaussian, A[entry::kTimingDeviation], A[entry::kTimingCorrelation]}, IX,
                        S[slot::kTimingNoise], n);
            tau = S[slot::kTimingNoise];
            return;
        case 3:
            ReferencePhase(n, context, {1.0L, Store6(A[entry::kTimingDeviation] * kPeriod)}, tau);
            return;
        case 4:
            LockCounter(n, A, S, fading);
            if (S[slot::kTimingLockCounter] >= 0.0L) {
                const long double spread = A[entry::kTimingDeviation] * kPeriod;
                ReferencePhase(n, context, {1.0L, Store6(spread / fading)}, tau);
            } else {
                // Out of lock the phase is that of pure noise.
                ReferencePhase(n, context, {0.0L, Store6(1.0L)}, tau);
            }
            return;
        default:
            if (const char* name = TimingFamily().PlaceholderOf(V[selector::kTiming]))
                Placeholder(context.A.output, name);
            else
                SelectorError(context.A.output, TimingFamily().selector_message.data(), V[selector::kTiming]);
    }
    // A reserved synchronisation type samples on time.
    tau = Store6(0.0L);
}

namespace {

// The constant offset A[131] plus the phase, in periods, of the reference
// vector (w + S[1], S[2]) whose components follow Gauss-Markov sequences of
// spread sigma. An in-phase component of exactly 0 stops the run with a
// run-time error of the arithmetic.
void ReferencePhase(int32_t n, const ModelContext& context, const ReferenceVector& reference,
                    Real6& tau) {
    const RealParams& A = context.A;
    ModelState& S = context.S;
    int32_t& IX = context.IX;
    const long double w = reference.w;
    const Real6 sigma = reference.sigma;
    GaussMarkovPair({A.gaussian, sigma, A[entry::kTimingCorrelation]}, IX,
                    {S[slot::kTimingNoise], S[slot::kTimingNoiseQuadrature]}, n);
    const Real6 inphase = Store6(w + S[slot::kTimingNoise]);
    const Real6 quadrature = S[slot::kTimingNoiseQuadrature];
    long double correction = 0.0L;
    if (inphase < 0.0L) {
        static const Real6 half_turn = Store6(3.1415926L);
        correction = quadrature < 0.0L ? -half_turn : half_turn;
    }
    const long double phase = atanl(quadrature / inphase) + correction;
    tau = Store6(A[entry::kTimingOffset] + phase / kPeriod);
}

// Lock is lost at the (A[135] + 1)-th weak symbol (fading amplitude below
// A[134]) in a row and regained at the (A[136] + 1)-th strong one; S[15]
// is 0 or above in lock.
void LockCounter(int32_t n, const RealParams& A, ModelState& S, Real6 fading) {
    Real6& counter = S[slot::kTimingLockCounter];
    if (n == 1) counter = Store6(A[entry::kTimingWeakSymbols] + 1.0L);
    const bool strong = A[entry::kTimingWeakFading] <= fading;
    if (counter >= 0.0L) {
        if (strong) {
            counter = Store6(A[entry::kTimingWeakSymbols] + 1.0L);
        } else {
            counter = Store6(counter - 1.0L);
            if (counter <= 0.5L) counter = Store6(-A[entry::kTimingStrongSymbols] - 1.0L);
        }
    } else if (strong) {
        counter = Store6(counter + 1.0L);
        if (counter >= -0.5L) counter = Store6(A[entry::kTimingWeakSymbols] + 1.0L);
    } else {
        counter = Store6(-A[entry::kTimingStrongSymbols] - 1.0L);
    }
}

}  // namespace

void SyncErrorsState(int32_t n, const ModelContext& context, Real6 fading, Real6& tau,
                     GaussSumsAhead& ahead) {
    const RealParams& A = context.A;
    if (context.V[selector::kTiming] != 2) {
        SyncErrors(n, context, fading, tau);
        return;
    }
    GaussMarkovAhead({A.gaussian, A[entry::kTimingDeviation], A[entry::kTimingCorrelation]},
                     context.IX, context.S[slot::kTimingNoise], n, ahead);
    tau = context.S[slot::kTimingNoise];
}
