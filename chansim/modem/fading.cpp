// Fading of the propagation path: the amplitude factor of every symbol.
#include "modem/fading.h"

#include <cmath>

#include "random/random.h"
#include "base/placeholders.h"
#include "modem/gauss_ahead.h"
#include "modem/modem_tables.h"

namespace {

void PeriodicFade(int32_t n, const RealParams& A, Real6& amplitude);

}  // namespace

void Fading(int32_t n, const ModelContext& context, Real6& amplitude, GaussSumsAhead* ahead) {
    const RealParams& A = context.A;
    const Selectors& V = context.V;
    int32_t& IX = context.IX;
    ModelState& S = context.S;
    switch (V[selector::kFading]) {
        case 1:
            amplitude = Store6(1.0L);
            return;
        case 2: {
            const GaussMarkovLaw law{A.gaussian, A[entry::kFadingDeviation],
                                     A[entry::kFadingCorrelation]};
            const MarkovPair x{S[slot::kFadingInphase], S[slot::kFadingQuadrature]};
            amplitude = ahead ? RiceMarkovAhead({law, A[entry::kFadingConstant]}, IX, x, n, *ahead)
                              : RiceMarkov(law, A[entry::kFadingConstant], IX, x, n);
            return;
        }
        case 3: PeriodicFade(n, A, amplitude); return;
        default:
            if (const char* name = FadingFamily().PlaceholderOf(V[selector::kFading]))
                Placeholder(A.output, name);
            else
                SelectorError(A.output, FadingFamily().selector_message.data(), V[selector::kFading]);
    }
    // A reserved fading type leaves the path unfaded.
    amplitude = Store6(1.0L);
}

void FadingState(int32_t n, const ModelContext& context, GaussSumsAhead* ahead) {
    const RealParams& A = context.A;
    ModelState& S = context.S;
    // Type 2 alone carries and draws; the others (a reserved value writes
    // and never reaches the pass) carry nothing.
    if (context.V[selector::kFading] != 2) return;
    const GaussMarkovLaw law{A.gaussian, A[entry::kFadingDeviation], A[entry::kFadingCorrelation]};
    const MarkovPair x{S[slot::kFadingInphase], S[slot::kFadingQuadrature]};
    if (ahead)
        GaussMarkovPairAhead(law, context.IX, x, n, *ahead);
    else
        GaussMarkovPair(law, context.IX, x, n);
}

namespace {

// A Gaussian bell of width 1/A[162] around every A[161]-th symbol, times a
// ripple of depth A[164] and angular frequency A[163] per symbol. A period
// of 0 stops the run with a division by zero.
void PeriodicFade(int32_t n, const RealParams& A, Real6& amplitude) {
    const Real6 period = A[entry::kFadePeriod];
    const long double half = period / 2.0L;
    const Real6 shifted = Store6(static_cast<long double>(n) + half);
    const Real6 offset = Store6(RealMod(shifted, period) - half);
    const long double spread = A[entry::kFadeSharpness] * offset;
    const long double bell = expl(-(spread * spread));
    const long double ripple = 1.0L + A[entry::kRippleDepth] * cosl(A[entry::kRippleFrequency] *
                                                                    static_cast<long double>(n));
    amplitude = Store6(bell * ripple);
}

}  // namespace
