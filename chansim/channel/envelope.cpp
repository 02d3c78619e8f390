// Non-coherent reception: the detector measures the envelope of signal plus
// interference in two quadrature components, so the reference phase error
// does not enter. The timing offset tau mixes the current symbol with a
// neighbour over a window of one whole symbol.
//
// EnvelopeChannel (type 3): one branch, amplitude keying with the
// modulation parameter m = A[171] rounded, then a gain stage that follows
// the fading down to A[172] with strength A[173].
// TwoBranchEnvelopeChannel (type 4): a branch for +1 and a branch for -1;
// the output is the difference of the two envelopes, clipped to the limiter
// level c = A[171].
//
// Only the output sample is stored; levels, mixed level and envelopes stay
// in extended precision.
#include <cmath>

#include "channel/channel_models.h"
#include "channel/interference.h"
#include "base/stops.h"
#include "channel/channel_tables.h"

namespace {

// Level of the amplitude-keyed symbol s: ((m s + 1) F) / (m + 1), with
// m s + 1 and m + 1 formed as integers. The result goes through a volatile
// so that all three levels are worked out, in the order the caller asks for
// them, even when the branch taken reads only two: with m = -1 the first
// level decides whether the run stops on a division by zero or on 0/0.
long double KeyedLevel(int32_t m, int32_t s, long double F) {
    const int64_t keyed = static_cast<int64_t>(m) * s + 1;
    const int64_t divisor = static_cast<int64_t>(m) + 1;
    const long double scaled = static_cast<long double>(keyed) * F;
    volatile long double level = scaled / static_cast<long double>(divisor);
    // The level is not stored before the next one is formed: its fault is
    // looked at here, so that the first level's fault is the stop.
    if (divisor == 0) StopOnArithmeticFault();
    return level;
}

// Envelope of the signal level x with the quadrature interference pair.
long double Envelope(long double x, long double inphase_noise, long double quadrature_noise) {
    const long double inphase = x + inphase_noise;
    const long double power = inphase * inphase + quadrature_noise * quadrature_noise;
    return sqrtl(power);
}

}  // namespace

void EnvelopeChannel(const ChannelSymbol& sym, const ChannelContext& context, Real6& y) {
    const RealParams& A = context.A;
    int32_t& IX = context.IX;
    ModelState& S = context.S;
    const int32_t m = RoundToInt32(A[entry::kModulationParameter]);
    const long double F = sym.fading;
    const long double before = KeyedLevel(m, sym.prev, F);
    const long double current = KeyedLevel(m, sym.cur, F);
    const long double after = KeyedLevel(m, sym.next, F);

    const long double tau = sym.tau;
    long double x;
    if (tau > 0.0L) {
        const long double own = current * (1.0L - tau);
        const long double spill = after * tau;
        x = own + spill;
    } else {
        const long double own = current * (1.0L + tau);
        const long double spill = before * tau;
        x = own - spill;
    }

    InterferenceSample z;
    AdditiveInterference({sym.n, 2, Store6(1.0L), sym.tau}, {A, IX, S}, z);
    const long double envelope = Envelope(x, z.z1, z.z2);

    // Gain stage that follows the fading down to the amplitude A[172].
    const long double followed = F > A[entry::kGainFloorEnvelope]
                                     ? F
                                     : static_cast<long double>(A[entry::kGainFloorEnvelope]);
    const long double raised = envelope * (A[entry::kGainEnvelope] + 1.0L);
    const long double gain_divisor = A[entry::kGainEnvelope] * followed + 1.0L;
    y = Store6(raised / gain_divisor);
}

void TwoBranchEnvelopeChannel(const ChannelSymbol& sym, const ChannelContext& context, Real6& y) {
    const RealParams& A = context.A;
    int32_t& IX = context.IX;
    ModelState& S = context.S;
    const long double F = sym.fading;
    const long double tau = sym.tau;
    // Branch 1 carries (s + 1) / 2 of the fading amplitude, branch 2
    // (1 - s) / 2; the halving comes last.
    const int64_t up_cur = static_cast<int64_t>(sym.cur) + 1;
    const int64_t down_cur = 1 - static_cast<int64_t>(sym.cur);
    long double e1, e2;
    if (tau >= 0.0L) {
        const long double own = 1.0L - tau;
        const int64_t up_next = static_cast<int64_t>(sym.next) + 1;
        const int64_t down_next = 1 - static_cast<int64_t>(sym.next);
        const long double up_own = static_cast<long double>(up_cur) * F * own;
        const long double up_spill = static_cast<long double>(up_next) * F * tau;
        e1 = 0.5L * (up_own + up_spill);
        const long double down_own = static_cast<long double>(down_cur) * F * own;
        const long double down_spill = static_cast<long double>(down_next) * F * tau;
        e2 = 0.5L * (down_own + down_spill);
    } else {
        const long double own = 1.0L + tau;
        const int64_t up_prev = static_cast<int64_t>(sym.prev) + 1;
        const int64_t down_prev = 1 - static_cast<int64_t>(sym.prev);
        const long double up_own = static_cast<long double>(up_cur) * F * own;
        const long double up_spill = static_cast<long double>(up_prev) * F * tau;
        e1 = 0.5L * (up_own - up_spill);
        const long double down_own = static_cast<long double>(down_cur) * F * own;
        const long double down_spill = static_cast<long double>(down_prev) * F * tau;
        e2 = 0.5L * (down_own - down_spill);
    }

    InterferenceSample z;
    AdditiveInterference({sym.n, 4, Store6(1.0L), sym.tau}, {A, IX, S}, z);
    const long double r1 = Envelope(e1, z.z1, z.z2);
    const long double r2 = Envelope(e2, z.z3, z.z4);

    long double out = r1 - r2;
    const long double c = A[entry::kLimiterLevel];
    if (out > c) out = c;
    if (out < -c) out = -c;
    y = Store6(out);
}

// Types 3 and 4 take their interference at the timing offset, in two and
// four receiver channels.
void EnvelopeChannelState(const ChannelSymbol& sym, const ChannelContext& context) {
    AdditiveInterferenceState({sym.n, 2, Store6(1.0L), sym.tau}, {context.A, context.IX, context.S});
}

void TwoBranchEnvelopeChannelState(const ChannelSymbol& sym, const ChannelContext& context) {
    AdditiveInterferenceState({sym.n, 4, Store6(1.0L), sym.tau}, {context.A, context.IX, context.S});
}
