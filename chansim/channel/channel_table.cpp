// The radio channel types V[7].
#include "channel/channel_tables.h"

#include <cmath>

#include "base/stops.h"
#include "channel/channel_models.h"

namespace {

// The stop causes of the family's models.
void ChannelStopCauses(const ParameterStore& P, std::vector<StopCause>& causes) {
    // The same A[] entry means different things in different channel types, so each test below
    // looks at V[7] before it reads the value. Nothing stops here: the function only adds the
    // causes these parameters make possible.
    const auto& A = P.A;
    const auto& V = P.V;
    // Type 6 is tested with type 1 because it sends its encoded symbols through
    // CoherentWindowChannel and so divides by the same width.
    if ((V[selector::kChannel] == 1 || V[selector::kChannel] == 6) &&
        A[entry::kWindowWidth] == 0.0L) {
        // A point sample: random pulses divide by the zero width, an offset
        // beyond one symbol forms 0/0.
        AddStopCause(causes, kDivisionByZero, "in the window channel (A[171] = 0)");
        AddStopCause(causes, kInvalidOperation, "in the window channel (A[171] = 0)");
    }
    if (V[selector::kChannel] == 2 && A[entry::kWindowWidth] == 0.0L) {
        AddStopCause(causes, kDivisionByZero, "in the amplitude-keying window channel (A[171] = 0)");
        AddStopCause(causes, kInvalidOperation, "in the amplitude-keying window channel (A[171] = 0)");
    }
    // The level of -1 is (1 - m)/(1 + m) F. With m = -1 that is 2F / 0, a division by zero, or 0/0
    // when the fading F is zero, so both causes are added.
    if (V[selector::kChannel] == 2 && A[entry::kModulationDepth] == -1.0L) {
        AddStopCause(causes, kDivisionByZero, "in the amplitude-keying channel (A[172] = -1)");
        AddStopCause(causes, kInvalidOperation, "in the amplitude-keying channel (A[172] = -1)");
    }
    // The model rounds m before using it, so the test must round too: with halves going to even,
    // values strictly between -1.5 and -0.5 count as -1. KeyedLevel then divides (m s + 1) F by 0:
    // s = -1 gives 2F / 0, s = +1 gives 0/0.
    if (V[selector::kChannel] == 3 &&
        std::nearbyintl(static_cast<long double>(A[entry::kModulationParameter])) == -1.0L) {
        AddStopCause(causes, kDivisionByZero, "in the envelope channel (A[171] = -1)");
        AddStopCause(causes, kInvalidOperation, "in the envelope channel (A[171] = -1)");
    }
    // Type 7 runs LimiterChannel on its encoded symbols, so it shares the causes of type 5.
    if (V[selector::kChannel] == 5 || V[selector::kChannel] == 7) {
        if (A[entry::kSamplingStep] == 0.0L && A[entry::kSamplingSpan] == 0.0L)
            AddStopCause(causes, kInvalidOperation, "in the limiter channel (A[171] = 0, A[174] = 0)");
        else if (A[entry::kSamplingStep] == 0.0L)
            AddStopCause(causes, kDivisionByZero, "in the limiter channel (A[174] = 0)");
        // The quotient is formed only for a nonzero step; the zero step has already been dealt
        // with above.
        if (A[entry::kSamplingStep] != 0.0L) {
            const long double n =
                static_cast<long double>(A[entry::kSamplingSpan]) / A[entry::kSamplingStep] + 1.0L;
            // The range test is negated so that a quotient that is not a number, for which both
            // comparisons are false, also counts as not fitting.
            if (!(n >= -2147483648.5L && n <= 2147483647.5L))
                AddStopCause(causes, kInvalidOperation,
                             "in the limiter channel (N = A[171] / A[174] + 1 does not fit a 32-bit integer)");
        }
    }
}

// One entry can appear under several names: A[171] has four rows here, A[172] and A[173] three
// each, A[174] two. The last column, the V[7] values, tells which meaning applies, so a new row
// needs it filled in precisely.
constexpr ParameterName kNames[] = {
    {"window_width", 'A', entry::kWindowWidth, "symbol durations",
     "width w of the detector window, from the timing offset on (0: a point sample)", "V[7] = 1, 2, 6"},
    {"modulation_parameter", 'A', entry::kModulationParameter, "whole number",
     "modulation parameter m, rounded: -1 has the level (1 - m)/(1 + m) F (1: on-off keying)",
     "V[7] = 3"},
    {"limiter_level", 'A', entry::kLimiterLevel, "amplitude",
     "level c: the difference of the envelopes is clipped to +-c", "V[7] = 4"},
    {"sampling_span", 'A', entry::kSamplingSpan, "symbol durations",
     "span of the sampling instants (window width)", "V[7] = 5, 7"},
    {"quadrature", 'A', entry::kQuadrature, "amplitude",
     "amplitude q of a constant quadrature component of the signal", "V[7] = 1, 5, 6, 7"},
    {"modulation_depth", 'A', entry::kModulationDepth, "plain number",
     "modulation depth m: -1 has the level (1 - m)/(1 + m) F", "V[7] = 2"},
    {"envelope_gain_floor", 'A', entry::kGainFloorEnvelope, "amplitude",
     "lowest fading amplitude the gain stage follows", "V[7] = 3"},
    {"gain_floor", 'A', entry::kGainFloor, "amplitude",
     "lowest fading amplitude the gain stage follows", "V[7] = 2"},
    {"envelope_gain", 'A', entry::kGainEnvelope, "plain number",
     "strength g of the gain stage", "V[7] = 3"},
    {"envelope_floor", 'A', entry::kEnvelopeFloor, "amplitude",
     "lowest envelope used as divisor", "V[7] = 5, 7"},
    {"gain", 'A', entry::kGain, "plain number", "strength g of the gain stage", "V[7] = 2"},
    {"sampling_step", 'A', entry::kSamplingStep, "symbol durations",
     "spacing of the sampling instants", "V[7] = 5, 7"},
    {"channel_type", 'V', selector::kChannel, "selector", "radio channel type", "V[7]"},
};

// These lists hold only the entries a channel reads for itself; the interference entries from
// A[151] on are left out. Types 1 and 6 share this list, as types 5 and 7 share kLimiterReads.
constexpr int kWindowReads[] = {171, 172};
constexpr int kAmplitudeReads[] = {171, 172, 173, 174};
constexpr int kEnvelopeReads[] = {171, 172, 173};
constexpr int kTwoBranchReads[] = {171};
constexpr int kLimiterReads[] = {171, 172, 173, 174};

constexpr std::string_view kNoDraws = "none of its own";
constexpr std::string_view kOneLine = "none; writes one line per symbol";

// Rows made here have an empty list of entries read and carry no state. The macro is undefined
// right after the table.
#define CHANNEL_PLACEHOLDER(value, name) \
    {value, ModelKind::kPlaceholder, "Placeholder", name, kNoDraws, "none", kOneLine, {}, false}

// Rows 1 to 7 are the models, and their order is repeated by hand in kModels and kSteps. Turning
// value 8 into a model therefore means extending both arrays and ReceiverChannels as well;
// otherwise index 7 would run past their seven elements.
constexpr SelectorValue kValues[] = {
    {1, ModelKind::kModel, "CoherentWindowChannel", "",
     "the interference of 1 receiver channel per symbol", "none",
     "A[171] = 0: 0/0 or a division by zero for a timing offset beyond the point sample",
     kWindowReads, true},
    {2, ModelKind::kModel, "AmplitudeWindowChannel", "",
     "the interference of 1 receiver channel per symbol", "none",
     "A[171] = 0: 0/0 or a division by zero in the window mean", kAmplitudeReads, true},
    {3, ModelKind::kModel, "EnvelopeChannel", "",
     "the interference of 2 receiver channels per symbol", "none",
     "A[171] rounding to -1: the level of -1 divides by zero (or 0/0)", kEnvelopeReads, true},
    {4, ModelKind::kModel, "TwoBranchEnvelopeChannel", "",
     "the interference of 4 receiver channels per symbol", "none", "none", kTwoBranchReads, true},
    {5, ModelKind::kModel, "LimiterChannel", "",
     "the interference of 2 receiver channels at each of N = A[171] / A[174] + 1 instants per symbol",
     "none",
     "A[174] = 0: division by zero (0/0 with A[171] = 0); N beyond 32 bits: status 207; "
     "a zero envelope with A[173] = 0: 0/0",
     kLimiterReads, true},
    {6, ModelKind::kModel, "DifferentialCoherentChannel", "", "as type 1",
     "the encoded current and next symbol (S[11], S[12]) and the previous inner output (S[13])",
     "as type 1", kWindowReads, false,
     AcrossBlocks::kCarriesState},
    {7, ModelKind::kModel, "DifferentialLimiterChannel", "", "as type 5",
     "the encoded current and next symbol (S[11], S[12]) and the previous inner output (S[13])",
     "as type 5", kLimiterReads, false,
     AcrossBlocks::kCarriesState},
    CHANNEL_PLACEHOLDER(8, "R08CZ"),
    CHANNEL_PLACEHOLDER(9, "R08CB"),
    CHANNEL_PLACEHOLDER(10, "R08CC"),
    CHANNEL_PLACEHOLDER(11, "R08CD"),
    CHANNEL_PLACEHOLDER(12, "R08CE"),
    CHANNEL_PLACEHOLDER(13, "R08CF"),
    CHANNEL_PLACEHOLDER(14, "R08CG"),
    CHANNEL_PLACEHOLDER(15, "R08CH"),
    CHANNEL_PLACEHOLDER(16, "R08CI"),
    CHANNEL_PLACEHOLDER(17, "R08CJ"),
    CHANNEL_PLACEHOLDER(18, "R08CK"),
    CHANNEL_PLACEHOLDER(19, "R08CL"),
    CHANNEL_PLACEHOLDER(20, "R08CM"),
    CHANNEL_PLACEHOLDER(21, "R08CN"),
    CHANNEL_PLACEHOLDER(22, "R08CO"),
    CHANNEL_PLACEHOLDER(23, "R08CP"),
    CHANNEL_PLACEHOLDER(24, "R08CQ"),
    CHANNEL_PLACEHOLDER(25, "R08CR"),
};
#undef CHANNEL_PLACEHOLDER

constexpr ModelFamily kFamily{
    "radio channel type", selector::kChannel, " Неверно задан тип радиоканала V[7]= ",
    "once per symbol", kValues, kNames, ChannelStopCauses,
};

}  // namespace

// The reference is to a constant with static storage, so callers may keep it for the whole run.
const ModelFamily& ChannelFamily() { return kFamily; }

ChannelModel ChannelModelOf(int32_t channel_type) {
    // In the order of the values 1..7 of the table.
    static constexpr ChannelModel kModels[] = {
        CoherentWindowChannel, AmplitudeWindowChannel, EnvelopeChannel, TwoBranchEnvelopeChannel,
        LimiterChannel, DifferentialCoherentChannel, DifferentialLimiterChannel,
    };
    // This check must come before the indexing: value 0 would give index -1, and a placeholder
    // such as 8 would give index 7 of an array that ends at 6. The caller has to handle the null.
    if (!kFamily.IsModel(channel_type)) return nullptr;
    return kModels[channel_type - 1];
}

namespace {

// A value that runs no model (a placeholder or a value outside the list)
// writes its line and neither draws nor carries anything: the pass, which
// keeps no lines, has nothing to do for it.
void NoChannelState(const ChannelSymbol&, const ChannelContext&) {}

}  // namespace

// Types 1 and 2 share one step, since both take one receiver channel per symbol. An entry out of
// step with kModels would advance the generator or the encoder differently from the full model,
// and a split run would no longer match an unsplit one.
ChannelStateStep ChannelStateOf(int32_t channel_type) {
    // In the order of the values 1..7 of the table, beside kModels above.
    static constexpr ChannelStateStep kSteps[] = {
        WindowChannelState,   WindowChannelState,  EnvelopeChannelState,
        TwoBranchEnvelopeChannelState, LimiterChannelState, DifferentialCoherentChannelState,
        DifferentialLimiterChannelState,
    };
    // Unlike ChannelModelOf, this never returns null, so the state pass can call the result
    // without a check.
    if (!kFamily.IsModel(channel_type)) return NoChannelState;
    return kSteps[channel_type - 1];
}

// An envelope needs a pair of quadrature components, hence 2 for type 3 and 4 for the two branches
// of type 4. Types 6 and 7 count as their inner channels, 1 and 5. For types 5 and 7 the count is
// per instant, so a symbol takes 2N samples.
int ReceiverChannels(int32_t channel_type) {
    switch (channel_type) {
        case 1: case 2: case 6: return 1;
        case 3: case 5: case 7: return 2;
        case 4: return 4;
        default: return 0;
    }
}

bool SamplesManyInstants(int32_t channel_type) { return channel_type == 5 || channel_type == 7; }

// The result stays a long double so that a count beyond 32 bits can still be reported instead of
// failing.
long double LimiterInstants(const RealParams& A) {
    if (A[entry::kSamplingStep] == 0.0L) return 0.0L;
    // A span of 1 with a step of 0.25 gives 1 / 0.25 + 1 = 5 instants. A half goes to the even
    // side: a span of 1.5 with a step of 1 gives 2.5, which becomes 2.
    const long double n = std::nearbyintl(A[entry::kSamplingSpan] / A[entry::kSamplingStep] + 1.0L);
    return n < 1.0L ? 0.0L : n;
}

bool LimiterSamples(const RealParams& A, int64_t& samples) {
    if (A[entry::kSamplingStep].v == 0.0L) return false;
    const long double ratio = A[entry::kSamplingSpan] / A[entry::kSamplingStep];
    const long double x = ratio + 1.0L;
    // Testing before the rounding also rejects a value that is not a number. The bounds lie half a
    // unit outside the 32-bit range because values there may still round into it.
    if (!(x >= -2147483648.5L && x <= 2147483647.5L)) return false;
    const long double r = std::nearbyintl(x);
    // This settles the upper edge: 2147483647.5 passes the test above but rounds to the even
    // 2147483648, which does not fit. At the lower edge -2147483648.5 rounds to -2147483648 and is
    // kept.
    if (r < -2147483648.0L || r > 2147483647.0L) return false;
    // A negative ratio is not a failure: a ratio of -3 gives r = -2, and the function returns true
    // with 0 samples. Callers must therefore expect a zero count on success.
    samples = r > 0.0L ? static_cast<int64_t>(r) : 0;  // no samples below 1
    return true;
}
