// Hard limiter before a phase detector (type 5): at N sampling instants
// spread over the integration window the in-phase component of signal plus
// interference is divided by the envelope, so only the phase of the
// received vector counts, and these values are averaged. Each instant
// reads the symbol in force at that time, so a timing offset lets the
// window reach into the neighbouring symbols.
//
// A[171] span of the instants (window width), A[172] constant quadrature
// amplitude q of the signal, A[173] lowest envelope used as divisor,
// A[174] spacing of the instants, also the window width handed to the
// interference. The second interference channel is added to the in-phase
// component and the first to the quadrature component.
//
// y, I, Q and R are stored at every instant; the instant itself stays in
// extended precision for choosing the symbol and is rounded only where it
// is handed to the interference.
#include <cmath>

#include "channel/channel_models.h"
#include "channel/interference.h"
#include "channel/channel_tables.h"

void LimiterChannel(const ChannelSymbol& sym, const ChannelContext& context, Real6& y) {
    const RealParams& A = context.A;
    int32_t& IX = context.IX;
    ModelState& S = context.S;
    Real6 sum = Store6(0.0L);
    const long double span = A[entry::kSamplingSpan];
    const long double spacing = A[entry::kSamplingStep];
    const long double ratio = span / spacing;
    const int32_t N = RoundToInt32(ratio + 1.0L);

    const long double F = sym.fading;
    const long double q = A[entry::kQuadrature];
    const long double floor_envelope = A[entry::kEnvelopeFloor];
    const long double count = N;
    for (int64_t m = 1; m <= N; ++m) {  // 64 bits: N may be the largest 32-bit count
        const long double step = static_cast<long double>(m - 1);
        const long double tm = sym.tau + spacing * step;

        InterferenceSample z;
        AdditiveInterference({sym.n, 2, A[entry::kSamplingStep], Store6(tm)}, {A, IX, S}, z);

        int32_t s;
        if (tm < 0.0L) s = sym.prev;
        else if (tm <= 1.0L) s = sym.cur;
        else s = sym.next;

        const long double carried_i = s * sym.cos_phi;
        const long double offset_i = q * sym.sin_phi;
        const long double signal_i = F * (carried_i - offset_i);
        const Real6 I = Store6(signal_i + z.z2);

        const long double carried_q = s * sym.sin_phi;
        const long double offset_q = q * sym.cos_phi;
        const long double signal_q = F * (carried_q + offset_q);
        const Real6 Q = Store6(signal_q + z.z1);

        const long double power = Q * Q + I * I;
        const Real6 R = Store6(sqrtl(power));

        const long double divisor_envelope = R > floor_envelope ? R.v : floor_envelope;
        const long double divisor = divisor_envelope * count;
        const long double term = I / divisor;
        sum = Store6(sum + term);
    }
    y = sum;
}

void LimiterChannelState(const ChannelSymbol& sym, const ChannelContext& context) {
    const RealParams& A = context.A;
    const long double span = A[entry::kSamplingSpan];
    const long double spacing = A[entry::kSamplingStep];
    const int32_t N = RoundToInt32(span / spacing + 1.0L);
    // The interference at the limiter's instants, as LimiterChannel takes them.
    for (int64_t m = 1; m <= N; ++m) {
        const long double step = static_cast<long double>(m - 1);
        const long double tm = sym.tau + spacing * step;
        AdditiveInterferenceState({sym.n, 2, A[entry::kSamplingStep], Store6(tm)},
                                  {A, context.IX, context.S});
    }
}
