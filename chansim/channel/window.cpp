// Single-branch detectors that average the signal level over an integration
// window of width w = A[171] starting at the timing offset tau. A window that
// slides into a neighbouring symbol mixes the two levels in proportion to
// the time it spends in each.
#include "channel/channel_models.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif
#include "channel/interference.h"
#include "random/random.h"
#include "base/real6_double.h"
#include "base/stops.h"
#include "channel/channel_tables.h"

namespace {

// Where the window [tau, tau + w] lies, by the comparisons of WindowMean.
enum class WindowPlace { kCurrent, kIntoNext, kFromPrevious, kPrevious };

WindowPlace PlaceOfWindow(long double tau, long double w) {
    if (tau >= 0.0L) return tau <= 1.0L - w ? WindowPlace::kCurrent : WindowPlace::kIntoNext;
    return w >= -tau ? WindowPlace::kFromPrevious : WindowPlace::kPrevious;
}

// sum / w. The mean is not stored before the interference is drawn, whose
// random pulses divide by the same zero width: a zero-width window's fault
// (0/0 or a division by zero) is looked at here, so that it is the stop.
long double MeanOver(long double sum, long double w) {
    if (w == 0.0L) {
        // Through a volatile, so that the division is done before the test
        // and not moved past it.
        volatile long double mean = sum / w;
        StopOnArithmeticFault();
        return mean;
    }
    return sum / w;
}

// Mean of the levels over the window [tau, tau + w]; the current symbol
// lies in [0, 1], its neighbours in [-1, 0] and [1, 2].
long double WindowMean(long double prev, long double cur, long double next, long double tau,
                       long double w) {
    if (tau >= 0.0L) {
        if (tau <= 1.0L - w) return cur;
        const long double inside = cur * (1.0L - tau);
        const long double after = next * (tau + w - 1.0L);
        const long double sum = inside + after;
        return MeanOver(sum, w);
    }
    if (w >= -tau) {
        const long double inside = cur * (w + tau);
        const long double before = prev * tau;
        const long double sum = inside - before;
        return MeanOver(sum, w);
    }
    return prev;
}

// In-phase output of a detector rotated by phi for a signal whose in-phase
// part carries the symbol and whose quadrature part is the constant q.
Real6 CoherentLevel(int32_t s, long double F, long double q, const ChannelSymbol& sym) {
    const long double inphase = s * sym.cos_phi;
    const long double quadrature = q * sym.sin_phi;
    const long double difference = inphase - quadrature;
    return Store6(F * difference);
}

// Amplitude keying with modulation depth m: +1 gives F cos phi, -1 gives
// (1 - m) / (1 + m) of it.
Real6 AmplitudeLevel(int32_t s, long double F, long double m, const ChannelSymbol& sym) {
    const long double keyed = m * s + 1.0L;
    const long double ratio = keyed / (m + 1.0L);
    const long double faded = ratio * F;
    return Store6(faded * sym.cos_phi);
}

// The coherent level of a symbol -1, 0 or +1 in double when the quadrature
// term q sin(phi) is zero: the level is then F * (s cos(phi)), one product
// of stored values with the sign of s (s cos(phi) is exact, and so is
// subtracting a zero from it), 0 for s = 0. Other symbol values and a
// product in doubt set `doubt`.
inline double CoherentLevelDouble(int32_t s, double F_cos, uint64_t& doubt) {
    doubt |= static_cast<uint64_t>(static_cast<uint32_t>(s + 1) > 2u);
    // s * F_cos is exact for s = -1, 0, +1; adding +0 turns a -0 into the
    // +0 that the store gives. Without a branch: the symbols are random.
    return static_cast<double>(s) * F_cos + 0.0;
}

// The sample in double for the common case: no quadrature term, and a
// window within one symbol, where the mean is that symbol's stored level
// and the output is one stored sum of it and the interference. Returns
// false (nothing written, no draw made) when that does not hold or a
// rounding is in doubt; the extended path then does the symbol.
bool CoherentSampleDouble(const ChannelSymbol& sym, const RealParams& A, int32_t& IX, Real6& y,
                          ModelState& S) {
    if (A[entry::kQuadrature].v != 0.0 && sym.sin_phi.v != 0.0) return false;
    const WindowPlace place = PlaceOfWindow(sym.tau, A[entry::kWindowWidth]);
    if (place != WindowPlace::kCurrent && place != WindowPlace::kPrevious) return false;
    uint64_t doubt = 0;
    const double F_cos = StoredProduct(sym.fading.v, sym.cos_phi.v, doubt);
    // The reference forms all three levels, each a store that could stop
    // the run on overflow; the three are +-F_cos or 0, so one range check
    // (in F_cos) covers them.
    const double before = CoherentLevelDouble(sym.prev, F_cos, doubt);
    const double current = CoherentLevelDouble(sym.cur, F_cos, doubt);
    const double after = CoherentLevelDouble(sym.next, F_cos, doubt);
    (void)after;
    if (doubt != 0) return false;
    const double mean = place == WindowPlace::kCurrent ? current : before;
    InterferenceSample z;
    AdditiveInterference({sym.n, 1, A[entry::kWindowWidth], sym.tau}, {A, IX, S}, z);
    const double sum = StoredSum(mean, z.z1.v, doubt);
    y = doubt == 0 ? Real6{sum} : Store6(static_cast<long double>(mean) + z.z1);
    return true;
}

}  // namespace

namespace {

// Gaussian noise alone: the other components (switched on by an entry
// above 0) would draw or keep state between the noise draws.
bool GaussianNoiseAlone(const RealParams& A) {
    return A[entry::kNoiseDeviation].v > 0.0 && !(A[entry::kHarmonicAmplitude].v > 0.0) &&
           !(A[entry::kPulseAmplitude].v > 0.0) && !(A[entry::kTrainAmplitude].v > 0.0) &&
           !(A[entry::kCorrelatedDeviation].v > 0.0) && !(A[entry::kReservedB1].v > 0.0) &&
           !(A[entry::kReservedB2].v > 0.0);
}

}  // namespace

bool CoherentWindowSigns(const ConstantModemBlock& block, const RealParams& A, uint32_t& plus) {
    const int32_t count = block.count;
    if (!GaussianNoiseAlone(A) || count < 1 || count > 20) return false;
    // The records CoherentWindowBlock would be given: symbol k has sent[k]
    // between sent[k - 1] and sent[k + 1] (the symbols before and after the
    // block at the ends, 0 for silent neighbours) and the one set of modem
    // values, so one window place and one F cos(phi) for the block.
    const ChannelSymbol& modem = block.modem;
    const int32_t before = block.silent_neighbours ? 0 : block.before;
    const int32_t after = block.silent_neighbours ? 0 : block.after;
    // A symbol other than -1, 0, +1 anywhere: CoherentWindowBlock declines.
    const uint32_t lanes = (uint32_t{1} << count) - 1;
    uint32_t outside = (static_cast<uint32_t>(before + 1) > 2u) | (static_cast<uint32_t>(after + 1) > 2u);
#if defined(__x86_64__)
    // Four symbols a step in the SSE2 registers of every x86-64 processor,
    // the steps that hold the block's symbols (of the 20 readable ones);
    // the lanes past the block's are dropped.
    uint32_t up_bits = 0, zero_bits = 0, outside_bits = 0;
    for (int32_t g = 0; 4 * g < count; ++g) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block.sent + 4 * g));
        const __m128i up = _mm_cmpgt_epi32(v, _mm_setzero_si128());
        const __m128i none = _mm_cmpeq_epi32(v, _mm_setzero_si128());
        const __m128i beyond = _mm_or_si128(_mm_cmpgt_epi32(v, _mm_set1_epi32(1)),
                                            _mm_cmplt_epi32(v, _mm_set1_epi32(-1)));
        up_bits |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(up))) << (4 * g);
        zero_bits |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(none))) << (4 * g);
        outside_bits |= static_cast<uint32_t>(_mm_movemask_ps(_mm_castsi128_ps(beyond))) << (4 * g);
    }
    outside |= outside_bits & lanes;
#else
    uint32_t up_bits = 0, zero_bits = 0;
    for (int32_t k = 0; k < count; ++k) {
        outside |= static_cast<uint32_t>(block.sent[k] + 1) > 2u;
        zero_bits |= static_cast<uint32_t>(block.sent[k] == 0) << k;
        up_bits |= static_cast<uint32_t>(block.sent[k] > 0) << k;
    }
#endif
    if (outside != 0) return false;
    if (A[entry::kQuadrature].v != 0.0 && modem.sin_phi.v != 0.0) return false;
    const WindowPlace place = PlaceOfWindow(modem.tau, A[entry::kWindowWidth]);
    if (place != WindowPlace::kCurrent && place != WindowPlace::kPrevious) return false;
    uint64_t doubt = 0;
    const double F_cos = StoredProduct(modem.fading.v, modem.cos_phi.v, doubt);
    if (doubt != 0 || (F_cos != 1.0 && F_cos != -1.0)) return false;
    // The level s F_cos of the symbol the window lies in (the current one,
    // or the one before) is +-1 exactly when that symbol is +-1; a 0 gives
    // the level 0, which is declined.
    uint32_t mask = up_bits;
    uint32_t zero = zero_bits;
    if (place == WindowPlace::kPrevious) {
        // The window on the symbol before: the one before the block first.
        mask = (up_bits << 1) | static_cast<uint32_t>(before > 0);
        zero = (zero_bits << 1) | static_cast<uint32_t>(before == 0);
    }
    zero &= lanes;
    if (zero != 0) return false;
    plus = (F_cos < 0.0 ? ~mask : mask) & lanes;
    return true;
}

bool CoherentWindowBlock(const ChannelSymbol symbols[], int32_t count, const RealParams& A,
                         int32_t& IX, Real6 y[]) {
    if (!GaussianNoiseAlone(A)) return false;
    if (count < 1 || count > 20) return false;
    double mean[20];
    // The window's place and F cos(phi) depend on the symbol's offset and
    // modem values only; they are worked out again only when those change.
    WindowPlace place = WindowPlace::kCurrent;
    double F_cos = 0.0;
    for (int32_t k = 0; k < count; ++k) {
        const ChannelSymbol& sym = symbols[k];
        uint64_t doubt = 0;
        const bool same = k > 0 && sym.tau.v == symbols[k - 1].tau.v &&
                          sym.fading.v == symbols[k - 1].fading.v &&
                          sym.cos_phi.v == symbols[k - 1].cos_phi.v &&
                          sym.sin_phi.v == symbols[k - 1].sin_phi.v;
        if (!same) {
            if (A[entry::kQuadrature].v != 0.0 && sym.sin_phi.v != 0.0) return false;
            place = PlaceOfWindow(sym.tau, A[entry::kWindowWidth]);
            if (place != WindowPlace::kCurrent && place != WindowPlace::kPrevious) return false;
            F_cos = StoredProduct(sym.fading.v, sym.cos_phi.v, doubt);
        }
        const double before = CoherentLevelDouble(sym.prev, F_cos, doubt);
        const double current = CoherentLevelDouble(sym.cur, F_cos, doubt);
        CoherentLevelDouble(sym.next, F_cos, doubt);
        if (doubt != 0) return false;
        mean[k] = place == WindowPlace::kCurrent ? current : before;
    }
    // The noise of every symbol, one draw each in symbol order, as
    // AdditiveInterference makes them for one channel.
    Real6 noise[20];
    GaussRandomBlock({A.gaussian, A[entry::kNoiseDeviation], Real6{0.0}}, IX, count, noise);
    // A copy of a fixed length is a few vector moves; one of `count`
    // elements became a slow string move.
    double z[20], sum[20];
    for (int32_t k = 0; k < 20; ++k) z[k] = k < count ? noise[k].v : 0.0;
    const uint32_t doubt = StoredSums(mean, z, count, sum);
    for (int32_t k = 0; k < count; ++k)
        y[k] = (doubt >> k) & 1 ? Store6(static_cast<long double>(mean[k]) + noise[k]) : Real6{sum[k]};
    return true;
}

void CoherentWindowChannel(const ChannelSymbol& sym, const ChannelContext& context, Real6& y) {
    if (CoherentSampleDouble(sym, context.A, context.IX, y, context.S)) return;
    CoherentWindowChannelReference(sym, context, y);
}

void CoherentWindowChannelReference(const ChannelSymbol& sym, const ChannelContext& context,
                                    Real6& y) {
    const RealParams& A = context.A;
    int32_t& IX = context.IX;
    ModelState& S = context.S;
    const long double F = sym.fading;
    const long double q = A[entry::kQuadrature];
    const Real6 before = CoherentLevel(sym.prev, F, q, sym);
    const Real6 current = CoherentLevel(sym.cur, F, q, sym);
    const Real6 after = CoherentLevel(sym.next, F, q, sym);
    const long double mean = WindowMean(before, current, after, sym.tau, A[entry::kWindowWidth]);
    InterferenceSample z;
    AdditiveInterference({sym.n, 1, A[entry::kWindowWidth], sym.tau}, {A, IX, S}, z);
    y = Store6(mean + z.z1);
}

void AmplitudeWindowChannel(const ChannelSymbol& sym, const ChannelContext& context, Real6& y) {
    const RealParams& A = context.A;
    int32_t& IX = context.IX;
    ModelState& S = context.S;
    const long double F = sym.fading;
    const long double m = A[entry::kModulationDepth];
    const Real6 before = AmplitudeLevel(sym.prev, F, m, sym);
    const Real6 current = AmplitudeLevel(sym.cur, F, m, sym);
    const Real6 after = AmplitudeLevel(sym.next, F, m, sym);
    const long double mean = WindowMean(before, current, after, sym.tau, A[entry::kWindowWidth]);
    InterferenceSample z;
    AdditiveInterference({sym.n, 1, A[entry::kWindowWidth], sym.tau}, {A, IX, S}, z);
    const long double noisy = mean + z.z1;
    // Gain stage that follows the fading down to the amplitude A[173].
    const long double followed =
        F > A[entry::kGainFloor] ? F : static_cast<long double>(A[entry::kGainFloor]);
    const long double raised = noisy * (A[entry::kGain] + 1.0L);
    const long double gain_divisor = A[entry::kGain] * followed + 1.0L;
    y = Store6(raised / gain_divisor);
}

// Types 1 and 2 (and the inner channel of type 6) take their interference
// at one instant, the timing offset, for one receiver channel.
void WindowChannelState(const ChannelSymbol& sym, const ChannelContext& context) {
    AdditiveInterferenceState({sym.n, 1, context.A[entry::kWindowWidth], sym.tau},
                              {context.A, context.IX, context.S});
}
