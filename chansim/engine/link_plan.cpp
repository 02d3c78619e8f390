// Which configurations split into block ranges, and how a range starts.
//
// Every link splits that writes nothing while its blocks run. A link whose
// models all draw a fixed count of values for every symbol or block and
// carry nothing from block to block that cannot be rebuilt starts a chunk
// from the generator position alone (jump-ahead); the selectors that
// qualify are those the family tables mark as splitting:
//   source V[1] 1 (the sine: no draws, its phase worked out ahead for
//   each chunk), 4 (one draw per block; a draw beyond the cumulative
//   probabilities keeps the message before it, found by looking back), 5
//   (one draw per symbol, each symbol on its own), 7 (fixed message);
//   fading V[6] 1 and 3 (no draws, the periodic fade a function of n);
//   detector V[4] 0 and 1 (ideal reference); synchronisation V[3] 1
//   (constant offset), and 2 to 4 with decoder type 5 (one offset, found
//   at the first symbol with a fixed count of draws, held for the run);
//   channel V[7] 1 to 5 with only the Gaussian noise among the additive
//   components (12 draws per receiver channel and sample, 2 with the normal
//   form of the Gaussian numbers); decoders V[8] 1 to 5.
// Every other model that writes nothing (Markov processes, lock loops,
// random pulses, the harmonic phase, the pulse train, correlated noise,
// the differential channels) makes the chunks start from a state pass
// (engine/run_counts.cpp). Placeholder values, selector messages, signal
// types other than 1 and 2, extra statistics V[10] and the reserved
// interference components write while the blocks run: each chunk of such a
// link writes into a record of its own that the run puts out in block
// order. The reserved fading, detector and decoder types, the other signal
// types, the extra statistics and the reserved interference components draw
// nothing of their own, so their chunks start by jump-ahead when the rest
// of the link allows; a reserved source keeps the message before it and a
// value outside a list stops the run, so those start from the state pass
// (which writes nothing).
#include "engine/link_plan.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "channel/channel_tables.h"
#include "coding/coding_tables.h"
#include "modem/modem_tables.h"
#include "random/jump_ahead.h"
#include "random/random.h"
#include "base/model_table.h"

namespace {

std::string SelectorText(const char* what, int index, int32_t value) {
    return std::string(what) + " V[" + std::to_string(index) + "] = " + std::to_string(value);
}

// The largest cumulative probability that the given-probabilities source
// compares its draw with, summed as the source sums it, up to a sum that
// would overflow (a draw beyond the sums before it stops the run there,
// which the run itself does; the plan must not).
long double LargestCumulative(const RealParams& A, int32_t JU) {
    const long double kLargest = 0x1.fffffffffep126L;
    Real6 cum = Store6(0.0L);
    long double largest = -1.0L;
    for (int32_t i = 1; i <= JU; ++i) {
        const long double sum = cum + A[i];
        if (__builtin_fabsl(sum) > kLargest) break;
        cum = Store6(sum);
        if (cum.v > largest) largest = cum.v;
    }
    return largest;
}

bool Refuse(LinkPlan& plan, const std::string& why) {
    plan.splittable = false;
    std::snprintf(plan.reason, sizeof plan.reason, "%s", why.c_str());
    return false;
}

// A model that writes while the blocks run: a placeholder or a value
// outside its family's list (the selector message) in the tables, the
// announced signal types, the extra statistics.
bool WritesWhileRunning(const ParameterStore& P, LinkPlan& plan) {
    const Selectors& V = P.V;
    struct Family {
        const ModelFamily& family;
        const char* what;
        int selector;
    };
    const Family families[] = {
        {SourceFamily(), "the source", selector::kSource},
        {FadingFamily(), "the fading", selector::kFading},
        {DetectorFamily(), "the synchronous detector", selector::kDetector},
        {TimingFamily(), "the synchronisation errors", selector::kTiming},
        {ChannelFamily(), "the radio channel", selector::kChannel},
        {DecoderFamily(), "the decoder", selector::kDecoder},
    };
    for (const Family& f : families) {
        const int32_t value = V[f.selector];
        if (!f.family.IsModel(value)) {
            Refuse(plan, SelectorText(f.what, f.selector, value) +
                             (f.family.PlaceholderOf(value) != nullptr
                                  ? " writes a placeholder line while running"
                                  : " is not a model: the run writes its message"));
            return true;
        }
    }
    if (V[selector::kSignal] != 1 && V[selector::kSignal] != 2) {
        Refuse(plan, SelectorText("the signal type", 9, V[selector::kSignal]) +
                         " writes while running");
        return true;
    }
    if (V[selector::kExtraStatistics] != 0) {
        Refuse(plan, SelectorText("the extra statistics", 10, V[selector::kExtraStatistics]) +
                         " write while running");
        return true;
    }
    if (P.A[entry::kReservedB1] > 0.0L || P.A[entry::kReservedB2] > 0.0L) {
        Refuse(plan, "a reserved interference component (A[158], A[159]) writes while running");
        return true;
    }
    return false;
}

// Whether the generator position alone starts a chunk; when not, the
// reason says which model needs the state pass.
bool Plan(const ParameterStore& P, LinkPlan& plan) {
    const Selectors& V = P.V;
    const RealParams& A = P.A;
    const uint64_t NS = static_cast<uint64_t>(P.NS);
    switch (V[selector::kSource]) {
        case 4:
            if (P.JU > 250) return Refuse(plan, "the message probabilities reach past A[250]");
            // A draw beyond every cumulative probability keeps the message of
            // the block before; a block's message is then found by looking
            // back, which stays short when most draws are reached.
            if (!(LargestCumulative(A, P.JU) >= 0.5L))
                return Refuse(plan, "the message probabilities A[1..JU] add up to less than 0.5, "
                                    "so a message often depends on the blocks before it");
            plan.source_draws = 1;
            break;
        case 1:
            plan.source_draws = 0;
            plan.sine_phase = true;
            break;
        case 5: plan.source_draws = NS; break;
        case 7: plan.source_draws = 0; break;
        default:
            return Refuse(plan, SelectorText("the source", 1, V[selector::kSource]) +
                                    " keeps state from block to block");
    }
    // A reserved fading or detector type draws nothing and works as the
    // unfaded path and the ideal reference: it writes its line, and the
    // chunks still start by jump-ahead.
    if (!FadingFamily().Splits(V[selector::kFading]) &&
        FadingFamily().PlaceholderOf(V[selector::kFading]) == nullptr)
        return Refuse(plan, SelectorText("the fading", 6, V[selector::kFading]) +
                                " keeps random state");
    if (!DetectorFamily().Splits(V[selector::kDetector]) &&
        DetectorFamily().PlaceholderOf(V[selector::kDetector]) == nullptr)
        return Refuse(plan, SelectorText("the synchronous detector", 4, V[selector::kDetector]) +
                                " keeps random state");
    // Twelve uniform draws per Gaussian number, two in the normal form.
    const uint64_t per_gaussian = P.A.gaussian == GaussianForm::kNormal ? 2 : 12;
    if (V[selector::kTiming] != 1) {
        if (V[selector::kDecoder] != 5 || V[selector::kTiming] < 2 || V[selector::kTiming] > 4)
            return Refuse(plan,
                          SelectorText("the synchronisation errors", 3, V[selector::kTiming]) +
                              " keep random state");
        // Held from the first symbol on: one Gauss-Markov start (two
        // Gaussian numbers) for type 2, two of them for types 3 and 4.
        plan.offset_from_first_symbol = true;
        plan.first_symbol_draws = per_gaussian * (V[selector::kTiming] == 2 ? 2 : 4);
    }
    // A reserved decoder draws nothing (a refusal); a signal type outside
    // the list goes on as type 1 and the extra statistics only write: their
    // lines are kept by chunk.
    if (!DecoderFamily().Splits(V[selector::kDecoder]) &&
        DecoderFamily().PlaceholderOf(V[selector::kDecoder]) == nullptr)
        return Refuse(
            plan, SelectorText("the decoder", 8, V[selector::kDecoder]) + " writes while running");
    if (A[entry::kHarmonicAmplitude] > 0.0L)
        return Refuse(plan, "the harmonic interferer (A[152] > 0) follows a recursion");
    if (A[entry::kPulseAmplitude] > 0.0L)
        return Refuse(plan, "the random pulses (A[156] > 0) draw a varying count");
    if (A[entry::kTrainAmplitude] > 0.0L)
        return Refuse(plan, "the pulse train (A[201] > 0) draws a varying count");
    if (A[entry::kCorrelatedDeviation] > 0.0L)
        return Refuse(plan, "the correlated noise (A[206] > 0) keeps random state");
    uint64_t channels = 0;  // (the reserved components A[158], A[159] draw nothing)  // receiver channels of one sample
    uint64_t samples = 1;   // samples of one symbol
    const int32_t channel = V[selector::kChannel];
    if (!ChannelFamily().Splits(channel))
        return Refuse(plan, SelectorText("the radio channel", 7, channel) +
                                " keeps state from symbol to symbol");
    channels = static_cast<uint64_t>(ReceiverChannels(channel));
    if (SamplesManyInstants(channel)) {
        int64_t n = 0;
        if (!LimiterSamples(A, n))
            return Refuse(plan, "the limiter's sample count A[171] / A[174] stops the run");
        samples = static_cast<uint64_t>(n);
    }
    const uint64_t per_sample = A[entry::kNoiseDeviation] > 0.0L ? per_gaussian * channels : 0;
    // Reduced as it goes: the product can pass 64 bits.
    const unsigned __int128 per_block = static_cast<unsigned __int128>(per_sample) * samples * NS;
    plan.transmit_draws = static_cast<uint64_t>(per_block % kGeneratorPeriod);
    plan.splittable = true;
    plan.reason[0] = '\0';
    return true;
}

// Whether the state pass may skip the radio channel whole: a channel type
// that splits (1 to 5: nothing carried) with the Gaussian noise the only
// additive component, and a sample count that does not stop the run.
void PlanChannelSkip(const ParameterStore& P, LinkPlan& plan) {
    const RealParams& A = P.A;
    const int32_t channel = P.V[selector::kChannel];
    if (!ChannelFamily().Splits(channel)) return;
    if (A[entry::kHarmonicAmplitude] > 0.0L || A[entry::kPulseAmplitude] > 0.0L ||
        A[entry::kTrainAmplitude] > 0.0L || A[entry::kCorrelatedDeviation] > 0.0L)
        return;
    uint64_t samples = 1;
    if (SamplesManyInstants(channel)) {
        int64_t n = 0;
        if (!LimiterSamples(A, n)) return;
        samples = static_cast<uint64_t>(n);
    }
    const uint64_t per_gaussian = A.gaussian == GaussianForm::kNormal ? 2 : 12;
    const uint64_t per_sample = A[entry::kNoiseDeviation] > 0.0L
                                    ? per_gaussian * static_cast<uint64_t>(ReceiverChannels(channel))
                                    : 0;
    const unsigned __int128 per_symbol = static_cast<unsigned __int128>(per_sample) * samples;
    plan.channel_skip = JumpMultiplier(static_cast<uint64_t>(per_symbol % kGeneratorPeriod));
    plan.pass_skips_channel = true;
}

}  // namespace

void BuildLinkPlan(const ParameterStore& P, LinkPlan& plan) {
    plan = LinkPlan{};
    const bool writes = WritesWhileRunning(P, plan);
    char writer[sizeof plan.reason];
    std::memcpy(writer, plan.reason, sizeof writer);
    const bool by_jump = Plan(P, plan);
    plan.writes = writes;
    // What writes is named, whether the chunks start by jump-ahead or from
    // the state pass.
    if (writes) std::memcpy(plan.reason, writer, sizeof plan.reason);
    if (!by_jump) {
        // Chunks start from the state pass; the reason stays, naming the
        // model that needs it. The draw counts are not used.
        plan.splittable = true;
        plan.state_pass = true;
        plan.source_draws = plan.transmit_draws = plan.first_symbol_draws = 0;
        plan.offset_from_first_symbol = false;
        plan.sine_phase = false;
        PlanChannelSkip(P, plan);
        plan.pass_source_phase_only =
            P.V[selector::kSource] == 1 || P.V[selector::kSource] == 7;
    }
    BuildSymbolChain(P.V, plan.chain);
    if (P.V[selector::kSource] != 5 && P.V[selector::kSource] != 6 && P.JU >= 1 &&
        (P.JU & (P.JU - 1)) == 0) {
        int bits = 0;
        while ((int32_t{1} << bits) < P.JU) ++bits;
        plan.information_bits = bits;
    }
}

uint64_t SourcePosition(const LinkPlan& plan, int64_t t) {
    if (t <= 1) return 0;
    const unsigned __int128 per_block =
        static_cast<unsigned __int128>(plan.source_draws) + plan.transmit_draws;
    unsigned __int128 position =
        plan.source_draws + static_cast<unsigned __int128>(t - 2) * per_block;
    if (t >= 3) position += plan.first_symbol_draws;  // block 1's symbol chain came before
    return static_cast<uint64_t>(position % kGeneratorPeriod);
}
