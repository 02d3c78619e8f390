// Additive interference at one sampling instant for one, two or four
// receiver channels. The components are taken in a fixed order, which fixes
// the sequence of draws from the run's generator: Gaussian noise, harmonic
// interferer, random pulses, pulse train, correlated noise, then the two
// reserved components. Every time a component adds to a channel sample the
// sum is stored.
#include "channel/interference.h"

#include <cmath>

#include "random/jump_ahead.h"
#include "random/random.h"
#include "base/placeholders.h"
#include "channel/channel_tables.h"

namespace {

void GaussianNoise(int32_t K, const RealParams& A, int32_t& IX, InterferenceSample& z);
void SkipGaussianNoise(int32_t K, const RealParams& A, int32_t& IX);
void HarmonicInterferer(const InterferenceInstant& at, const InterferenceContext& context,
                        InterferenceSample& z);
void CorrelatedNoiseSample(const InterferenceInstant& at, const InterferenceContext& context,
                           InterferenceSample& z);

const Real6 kZero = Store6(0.0L);
// Ten full turns to seven figures: the harmonic phase is kept below it.
const Real6 kPhaseWrap = Store6(62.83186L);

}  // namespace

namespace {

// The components in their fixed order. With kNoise false (the state pass's
// form) the Gaussian noise is not formed: its generator steps are skipped
// by jump-ahead and it adds nothing; every other component runs as in the
// run, so that what they carry and draw is the run's. Chosen when compiled:
// the run's form carries no test for the pass.
template <bool kNoise>
void Components(const InterferenceInstant& at, const InterferenceContext& context,
                InterferenceSample& z) {
    const int32_t K = at.K;
    const RealParams& A = context.A;
    int32_t& IX = context.IX;
    if (K != 1 && K != 2 && K != 4)
        SelectorError(A.output, " Неверно задано количество каналов аддитивной помехи K= ", K);
    z.z1 = kZero;
    z.z2 = kZero;
    z.z3 = kZero;
    z.z4 = kZero;
    // The switches compare the stored values in double, as they are kept
    // (the same outcome as in extended precision).
    if (A[entry::kNoiseDeviation].v > 0.0) {
        if constexpr (kNoise)
            GaussianNoise(K, A, IX, z);
        else
            SkipGaussianNoise(K, A, IX);
    }
    if (A[entry::kHarmonicAmplitude].v > 0.0) HarmonicInterferer(at, context, z);
    if (A[entry::kPulseAmplitude].v > 0.0) {
        Real6 p1, p2;
        RandomPulses(at, context, p1, p2);
        z.z1 = Store6(z.z1 + p1);
        if (K >= 2) z.z2 = Store6(z.z2 + p2);
    }
    if (A[entry::kTrainAmplitude].v > 0.0) PulseTrain(at, context, z.z1, z.z2);
    if (A[entry::kCorrelatedDeviation].v > 0.0)
        CorrelatedNoiseSample(at, context, z);
    if (A[entry::kReservedB1].v > 0.0) Placeholder(A.output, "R08B1");
    if (A[entry::kReservedB2].v > 0.0) Placeholder(A.output, "R08B2");
}

}  // namespace

void AdditiveInterference(const InterferenceInstant& at, const InterferenceContext& context,
                          InterferenceSample& z) {
    Components<true>(at, context, z);
}

void AdditiveInterferenceState(const InterferenceInstant& at, const InterferenceContext& context) {
    InterferenceSample z;
    Components<false>(at, context, z);
}

namespace {

// The multiplier that skips the Gaussian noise of one sample in K = 1, 2
// or 4 channels (index K - 1), twelve draws a number or two in the normal
// form: worked out once, read-only after.
struct NoiseSkips {
    int64_t twelve[4];
    int64_t normal[4];
};
const NoiseSkips& Skips() {
    static const NoiseSkips skips = [] {
        NoiseSkips s{};
        for (uint64_t k = 1; k <= 4; ++k) {
            s.twelve[k - 1] = JumpMultiplier(12 * k);
            s.normal[k - 1] = JumpMultiplier(2 * k);
        }
        return s;
    }();
    return skips;
}

// The state pass's form: the generator where the K draws leave it (JumpState's
// sign rule, one multiply), no sample formed.
void SkipGaussianNoise(int32_t K, const RealParams& A, int32_t& IX) {
    const NoiseSkips& s = Skips();
    const int64_t multiplier =
        A.gaussian == GaussianForm::kNormal ? s.normal[K - 1] : s.twelve[K - 1];
    const int64_t magnitude = IX < 0 ? -static_cast<int64_t>(IX) : IX;
    const int64_t next = multiplier * magnitude % 2147483647;
    IX = static_cast<int32_t>(IX < 0 ? -next : next);
}

void GaussianNoise(int32_t K, const RealParams& A, int32_t& IX, InterferenceSample& z) {
    GaussRandom(A.gaussian, IX, A[entry::kNoiseDeviation], kZero, z.z1);
    if (K != 1) {
        GaussRandom(A.gaussian, IX, A[entry::kNoiseDeviation], kZero, z.z2);
        if (K != 2) {
            GaussRandom(A.gaussian, IX, A[entry::kNoiseDeviation], kZero, z.z3);
            GaussRandom(A.gaussian, IX, A[entry::kNoiseDeviation], kZero, z.z4);
        }
    }
}

// A carrier of amplitude A[152] whose phase advances by A[153] per symbol,
// seen at the sampling time t within the symbol.
void HarmonicInterferer(const InterferenceInstant& at, const InterferenceContext& context,
                        InterferenceSample& z) {
    const int32_t n = at.n;
    const int32_t K = at.K;
    const Real6 t = at.t;
    const RealParams& A = context.A;
    ModelState& S = context.S;
    if (n <= 1) S[slot::kHarmonicPhase] = A[entry::kHarmonicPhase];
    const long double shift = t * A[entry::kHarmonicStep];
    const long double psi = S[slot::kHarmonicPhase] + shift;
    if (K >= 2) {
        const long double quadrature = A[entry::kHarmonicAmplitude] * sinl(psi);
        z.z2 = Store6(z.z2 + quadrature);
    }
    const long double inphase = A[entry::kHarmonicAmplitude] * cosl(psi);
    z.z1 = Store6(z.z1 + inphase);
    S[slot::kHarmonicPhase] =
        RealMod(Store6(S[slot::kHarmonicPhase] + A[entry::kHarmonicStep]), kPhaseWrap);
}

// Gauss-Markov noise on the run's time axis, one process per channel; the
// correlation between two samples depends on their distance in time.
void CorrelatedNoiseSample(const InterferenceInstant& at, const InterferenceContext& context,
                           InterferenceSample& z) {
    const int32_t n = at.n;
    const int32_t K = at.K;
    const Real6 t = at.t;
    const RealParams& A = context.A;
    int32_t& IX = context.IX;
    CorrelatedNoiseState& c = context.S.correlated_noise;
    if (n <= 1) c.prev_time = kZero;
    const long double T = n + t;
    const long double delta = T - c.prev_time;
    c.prev_time = Store6(T);
    const long double exponent = -fabsl(delta) * A[entry::kCorrelationDecay];
    const Real6 rho = Store6(expl(exponent));
    GaussMarkov({A.gaussian, A[entry::kCorrelatedDeviation], rho}, IX, c.x[1], n);
    z.z1 = Store6(z.z1 + c.x[1]);
    if (K >= 2) {
        GaussMarkov({A.gaussian, A[entry::kCorrelatedDeviation], rho}, IX, c.x[2], n);
        z.z2 = Store6(z.z2 + c.x[2]);
    }
    if (K >= 3) {
        GaussMarkov({A.gaussian, A[entry::kCorrelatedDeviation], rho}, IX, c.x[3], n);
        z.z3 = Store6(z.z3 + c.x[3]);
        GaussMarkov({A.gaussian, A[entry::kCorrelatedDeviation], rho}, IX, c.x[4], n);
        z.z4 = Store6(z.z4 + c.x[4]);
    }
}

}  // namespace

