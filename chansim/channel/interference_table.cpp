// The interference components, each switched on by its entry above 0.
#include "channel/channel_tables.h"

#include "base/stops.h"

namespace {

// The stop causes of the family's models.
void InterferenceStopCauses(const ParameterStore& P, std::vector<StopCause>& causes) {
    // The two checks are separate ifs, so one parameter set can add both causes. Each looks at its
    // component's switch first: a bad value in a component that is off adds nothing.
    const auto& A = P.A;
    // Only an exact zero duration counts here; a negative one adds no cause.
    if (A[entry::kPulseAmplitude] > 0.0L && A[entry::kPulseDuration] == 0.0L)
        AddStopCause(causes, kDivisionByZero, "in the random pulses (A[157] = 0)");
    // The correlation over a distance d in time is exp(-d * A[160]), and the fresh part is weighed
    // by sqrt(1 - rho * rho). With A[160] = -0.1 and d = 1, rho is about 1.105 and the root is
    // taken of about -0.22. A decay of exactly 0 is valid: rho is 1 and the weight 0.
    if (A[entry::kCorrelatedDeviation] > 0.0L && A[entry::kCorrelationDecay] < 0.0L)
        AddStopCause(causes, kInvalidOperation, "in the correlated noise (A[160] < 0)");
}

// Ties each readable parameter name to its entry of A, with unit, meaning and group. The entries
// named here are the same ones that the read lists and the switches in kValues use, so a new
// parameter has to be entered in both places.
constexpr ParameterName kNames[] = {
    {"noise_deviation", 'A', entry::kNoiseDeviation, "amplitude",
     "standard deviation of the Gaussian noise in each receiver channel", "interference"},
    {"harmonic_amplitude", 'A', entry::kHarmonicAmplitude, "amplitude",
     "amplitude of the harmonic interferer", "interference"},
    {"harmonic_step", 'A', entry::kHarmonicStep, "rad",
     "phase step of the harmonic interferer per interference sample", "interference"},
    {"harmonic_phase", 'A', entry::kHarmonicPhase, "rad",
     "phase of the harmonic interferer at the first symbol", "interference"},
    {"pulse_probability", 'A', entry::kPulseProbability, "0..1",
     "probability of a random pulse at an interference sample", "interference"},
    {"pulse_amplitude", 'A', entry::kPulseAmplitude, "amplitude",
     "amplitude of the random pulses", "interference"},
    {"pulse_duration", 'A', entry::kPulseDuration, "symbol durations",
     "duration of a random pulse", "interference"},
    {"reserved_b1", 'A', entry::kReservedB1, "switch",
     "reserved component R08B1", "interference"},
    {"reserved_b2", 'A', entry::kReservedB2, "switch",
     "reserved component R08B2", "interference"},
    {"correlation_decay", 'A', entry::kCorrelationDecay, "per symbol duration",
     "decay rate of the correlated noise's correlation", "interference"},
    {"train_amplitude", 'A', entry::kTrainAmplitude, "amplitude",
     "amplitude of the pulse train's pulses", "interference"},
    {"train_width", 'A', entry::kTrainWidth, "symbol durations",
     "total width of a pulse of the train", "interference"},
    {"train_top", 'A', entry::kTrainTop, "symbol durations",
     "width of the flat top of a pulse of the train", "interference"},
    {"train_shortest_spacing", 'A', entry::kTrainShortestSpacing, "symbol durations",
     "shortest spacing of the train's pulse centres", "interference"},
    {"train_longest_spacing", 'A', entry::kTrainLongestSpacing, "symbol durations",
     "longest spacing of the train's pulse centres", "interference"},
    {"correlated_deviation", 'A', entry::kCorrelatedDeviation, "amplitude",
     "standard deviation of the correlated (Gauss-Markov) noise", "interference"},
};

// The entries of A that each component reads, its own switch included. They are plain numbers, not
// entry:: constants, so moving an entry means changing these lists by hand as well.
constexpr int kNoiseReads[] = {151};
constexpr int kHarmonicReads[] = {152, 153, 154};
constexpr int kPulseReads[] = {155, 156, 157};
constexpr int kTrainReads[] = {201, 202, 203, 204, 205};
// The two entries lie apart: 160 is the decay rate and 206 the deviation that switches the
// component on.
constexpr int kCorrelatedReads[] = {160, 206};

// One row per component, keyed by the entry of A that switches it on. The texts give the random
// draws, the carried state and the possible stops, so they must change along with the component's
// code. The three rows marked kCarriesState carry values that come from random draws, while the
// harmonic's phase moves on by a fixed step.
constexpr SelectorValue kValues[] = {
    {entry::kNoiseDeviation, ModelKind::kModel, "GaussianNoise", "",
     "one Gaussian number per receiver channel and sample", "none", "none", kNoiseReads, true},
    {entry::kHarmonicAmplitude, ModelKind::kModel, "HarmonicInterferer", "", "none",
     "the interferer's phase (S[7])", "none", kHarmonicReads, false},
    {entry::kPulseAmplitude, ModelKind::kModel, "RandomPulses", "",
     "one uniform number per sample, and a position and phase per pulse",
     "the remainder of a pulse reaching into the next window (S[8], S[9])",
     "a zero window width: 0/0 or a division by zero; a zero pulse duration: a division by zero",
     kPulseReads, false,
     AcrossBlocks::kCarriesState},
    {entry::kTrainAmplitude, ModelKind::kModel, "PulseTrain", "",
     "a spacing and a phase per pulse", "the current pulse's centre (S[14]) and phasor", "none",
     kTrainReads, false,
     AcrossBlocks::kCarriesState},
    {entry::kCorrelatedDeviation, ModelKind::kModel, "CorrelatedNoiseSample", "",
     "one Gaussian number per receiver channel and sample",
     "the previous sampling instant and the last value of each channel",
     "a negative decay rate A[160]: invalid operation", kCorrelatedReads, false,
     AcrossBlocks::kCarriesState},
    {entry::kReservedB1, ModelKind::kPlaceholder, "Placeholder", "R08B1", "none", "none",
     "none; writes one line per interference sample", {}, false},
    {entry::kReservedB2, ModelKind::kPlaceholder, "Placeholder", "R08B2", "none", "none",
     "none; writes one line per interference sample", {}, false},
};

// Several components can be on at once, unlike the channel types, of which V[7] picks one.
constexpr ModelFamily kFamily{
    "interference component", 0, "", "at every interference sample", kValues, kNames, InterferenceStopCauses,
};

}  // namespace

// kFamily is local to this file, so other code reaches it through this reference, which stays
// valid for the whole run.
const ModelFamily& InterferenceFamily() { return kFamily; }
