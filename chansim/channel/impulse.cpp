// Impulse interference: random rectangular pulses weighed by their overlap
// with the detector's integration window, and a train of trapezoidal pulses
// on the run's time axis. Both deliver an in-phase and a quadrature part.
#include <cmath>

#include "channel/interference.h"
#include "random/random.h"
#include "channel/channel_tables.h"

namespace {

const Real6 kZero = Store6(0.0L);
const Real6 kOne = Store6(1.0L);

long double Uniform(int32_t& IX) {
    int32_t next;
    Real6 u;
    UniformRandom(IX, next, u);
    IX = next;
    return u;
}

}  // namespace

// At most one pulse of duration D = A[157] per symbol, with probability
// A[155], at a random position and with a random phase. The part of a pulse
// that falls into the next symbol's window is kept in S[8], S[9] and handed
// out, without a new draw, at the next symbol.
void RandomPulses(const InterferenceInstant& at, const InterferenceContext& context, Real6& p1,
                  Real6& p2) {
    const int32_t n = at.n;
    const Real6 W = at.W;
    const RealParams& A = context.A;
    int32_t& IX = context.IX;
    ModelState& S = context.S;
    if (n == 1) {
        S[slot::kPulseRemainder1] = kZero;
        S[slot::kPulseRemainder2] = kZero;
    }
    if (S[slot::kPulseRemainder1] != 0.0L || S[slot::kPulseRemainder2] != 0.0L) {
        p1 = S[slot::kPulseRemainder1];
        p2 = S[slot::kPulseRemainder2];
        S[slot::kPulseRemainder1] = kZero;
        S[slot::kPulseRemainder2] = kZero;
        return;
    }
    const long double u1 = Uniform(IX);
    if (A[entry::kPulseProbability] <= u1) {
        p1 = kZero;
        p2 = kZero;
        return;
    }
    // Overlap of a pulse of duration D with a window of width W.
    const long double D = A[entry::kPulseDuration];
    const long double c = (W + D) / 2.0L;        // half the sum of the widths
    const long double d = fabsl(W - D) / 2.0L;   // half their difference
    const long double e = c - d;                 // the smaller width
    const long double f = 1.0L - c;
    long double h, k;
    if (c <= 0.5L) {
        h = c;
        k = -0.5L;
    } else {
        h = 1.0L;
        k = (c - 1.0L) / 2.0L;
    }
    const long double u2 = Uniform(IX);
    const long double t0 = u2 * h + k;  // pulse centre from the window centre
    const long double a = fabsl(t0);
    const long double u3 = Uniform(IX);
    const long double psi = 6.28219L * u3;
    long double g;
    if (a <= d) {
        g = A[entry::kPulseAmplitude];
    } else {
        g = A[entry::kPulseAmplitude] * (c - a) / e;
        if (t0 >= f) {
            const long double spill = A[entry::kPulseAmplitude] * (t0 - 1.0L + c) / e;
            S[slot::kPulseRemainder1] = Store6(spill * sinl(psi));
            S[slot::kPulseRemainder2] = Store6(spill * cosl(psi));
        }
    }
    p1 = Store6(g * sinl(psi));
    p2 = Store6(g * cosl(psi));
}

// Trapezoidal pulses of total width A[202] and flat top A[203], centres
// spaced uniformly between A[204] and A[205], each with a Gaussian phasor.
// One new pulse is set up per call once the sampling instant has passed the
// current one.
void PulseTrain(const InterferenceInstant& at, const InterferenceContext& context, Real6& z1,
                Real6& z2) {
    const int32_t n = at.n;
    const Real6 t = at.t;
    const RealParams& A = context.A;
    int32_t& IX = context.IX;
    ModelState& S = context.S;
    PulseTrainState& p = S.pulse_train;
    if (n == 1) {
        S[slot::kTrainCentre] = kZero;
        p.a1 = kZero;
        p.a2 = kOne;
        p.r = kOne;
    }
    const long double T = n + t;
    const long double hw = A[entry::kTrainWidth] / 2.0L;
    const long double hf = A[entry::kTrainTop] / 2.0L;
    if (T > S[slot::kTrainCentre] - hw) {
        const long double delta = fabsl(T - S[slot::kTrainCentre]);
        if (delta < hw) {
            long double shape;
            if (delta < hf)
                shape = 1.0L;
            else
                shape = (hw - delta) / (hw - hf);
            z1 = Store6(z1 + A[entry::kTrainAmplitude] * p.a1 * shape / p.r);
            z2 = Store6(z2 + A[entry::kTrainAmplitude] * p.a2 * shape / p.r);
        }
    }
    if (T > S[slot::kTrainCentre] + hw) {
        const long double u = Uniform(IX);
        const long double spacing =
            u * (A[entry::kTrainLongestSpacing] - A[entry::kTrainShortestSpacing]);
        S[slot::kTrainCentre] =
            Store6(S[slot::kTrainCentre] + A[entry::kTrainShortestSpacing] + spacing);
        GaussRandom(A.gaussian, IX, kOne, kZero, p.a1);
        GaussRandom(A.gaussian, IX, kOne, kZero, p.a2);
        const long double power = p.a1 * p.a1 + p.a2 * p.a2;
        p.r = Store6(sqrtl(power));
    }
}
