// The message sources V[1].
#include "coding/coding_tables.h"

#include <cmath>

#include "base/stops.h"

namespace {

// Both ends belong to the range, so In(v, 1, 3) holds for 1, 2 and 3.
bool In(int32_t v, int lo, int hi) { return v >= lo && v <= hi; }


// The stop causes of the family's models.
void SourceStopCauses(const ParameterStore& P, std::vector<StopCause>& causes) {
    const auto& A = P.A;
    const auto& V = P.V;
    // Taking the magnitude lets one comparison cover both ends of -1..1. The comparison is strict,
    // so a correlation of exactly 1 or -1 gives no stop cause.
    const long double rho_source =
        std::fabs(static_cast<long double>(A[entry::kProcessCorrelation]));
    // Types 1 to 3 quantise their sample over JU - 1 steps between the two ends, which is no step
    // at all for JU = 1. Equal ends then give 0/0, an invalid operation, while ends such as 2 and
    // -1 give 3/0, a division by zero.
    if (In(V[selector::kSource], 1, 3) && P.JU == 1) {
        if (A[entry::kQuantiserTop] == A[entry::kQuantiserBottom])
            AddStopCause(causes, kInvalidOperation, "in the message source quantiser (JU = 1, A[5] = A[6])");
        else
            AddStopCause(causes, kDivisionByZero, "in the message source quantiser (JU = 1)");
    }
    // Type 1 is left out because it does not read A[3]. This check does not depend on the one
    // before, so a type 2 source with JU = 1 and A[3] = 1.5 gets two causes, the quantiser's
    // first.
    if (In(V[selector::kSource], 2, 3) && rho_source > 1.0L)
        AddStopCause(causes, kInvalidOperation, "in the message source (|A[3]| > 1)");
}

// One entry of A can stand under several names, told apart by the condition in the last column:
// A[1] is the sine phase for V[1] = 1, the +1 probability for V[1] = 5 and the message number for
// V[1] = 7. Type 4 has no names here, since the number of its entries depends on JU;
// SourceEntryMeaning describes them.
constexpr ParameterName kNames[] = {
    {"sine_phase", 'A', entry::kSinePhase, "rad", "initial phase of the sine wave", "V[1] = 1"},
    {"sine_step", 'A', entry::kSineStep, "rad", "phase step of the sine wave per block", "V[1] = 1"},
    {"process_mean", 'A', entry::kProcessMean, "level", "mean of the Gauss-Markov process",
     "V[1] = 2"},
    {"process_deviation", 'A', entry::kProcessDeviation, "level",
     "deviation of the process (of each component for the Rician one)", "V[1] = 2, 3"},
    {"process_correlation", 'A', entry::kProcessCorrelation, "-1..1",
     "correlation between the samples of successive blocks", "V[1] = 2, 3"},
    {"rice_constant", 'A', entry::kRiceConstant, "level",
     "constant component of the Rician process", "V[1] = 3"},
    {"quantiser_top", 'A', entry::kQuantiserTop, "level",
     "upper end of the quantiser range (message JU)", "V[1] = 1, 2, 3"},
    {"quantiser_bottom", 'A', entry::kQuantiserBottom, "level",
     "lower end of the quantiser range (message 1)", "V[1] = 1, 2, 3"},
    {"plus_probability", 'A', entry::kPlusProbability, "0..1", "probability of a +1 symbol",
     "V[1] = 5"},
    {"first_plus_probability", 'A', entry::kFirstPlusProbability, "0..1",
     "probability that the first symbol of the run is +1", "V[1] = 6"},
    {"plus_after_plus", 'A', entry::kPlusAfterPlus, "0..1",
     "probability that a +1 is followed by +1", "V[1] = 6"},
    {"plus_after_minus", 'A', entry::kPlusAfterMinus, "0..1",
     "probability that a -1 is followed by +1", "V[1] = 6"},
    {"fixed_message", 'A', entry::kFixedMessage, "message number",
     "the message sent in every block", "V[1] = 7"},
    {"source_type", 'V', selector::kSource, "selector", "message source (ISTINF)", "V[1]"},
};

// Indices into A, which must agree with the conditions in kNames: an entry read by a type needs a
// name that holds for that type.
constexpr int kSineReads[] = {1, 2, 5, 6};
constexpr int kMarkovReads[] = {1, 2, 3, 5, 6};
constexpr int kRiceReads[] = {2, 3, 4, 5, 6};
// Shared by types 5 and 7, which read A[1] as a probability and as a message number.
constexpr int kOneReads[] = {1};
constexpr int kChainReads[] = {1, 2, 3};

// The reserved types differ only in selector value and name, so the macro keeps their other
// columns alike.
#define SOURCE_PLACEHOLDER(value, name) \
    {value, ModelKind::kPlaceholder, "Placeholder", name, "none", "none", \
     "none; writes one line per block", {}, false}

// The empty read list of type 4 does not mean that it reads nothing: it uses A[1]..A[JU], which a
// fixed list cannot express. Rows that stop early take the defaults of the remaining SelectorValue
// fields, so a new symbol source has to spell out symbol_source as types 5 and 6 do.
constexpr SelectorValue kValues[] = {
    {1, ModelKind::kModel, "SineWave", "", "none", "the sine phase (SourceState)",
     "JU = 1: division by zero (0/0 with A[5] = A[6])", kSineReads, true},
    {2, ModelKind::kModel, "GaussMarkovSource", "", "one Gaussian number per block",
     "the process value (SourceState)",
     "A[3] outside -1..1: invalid operation; JU = 1: division by zero", kMarkovReads, false,
     AcrossBlocks::kCarriesState},
    {3, ModelKind::kModel, "RiceSource", "", "two Gaussian numbers per block",
     "the two components (SourceState)",
     "A[3] outside -1..1: invalid operation; JU = 1: division by zero", kRiceReads, false,
     AcrossBlocks::kCarriesState},
    {4, ModelKind::kModel, "GivenProbabilities", "", "one uniform number per block",
     "the last message, kept when no cumulative probability reaches the draw",
     "a cumulative probability too large to store: status 205", {}, true},
    {5, ModelKind::kModel, "IndependentSymbols", "", "one uniform number per symbol", "none",
     "none", kOneReads, true, AcrossBlocks::kIndependent, /*symbol_source=*/true},
    {6, ModelKind::kModel, "MarkovSymbols", "", "one uniform number per symbol",
     "the previous symbol", "none", kChainReads, false,
     AcrossBlocks::kCarriesState, /*symbol_source=*/true},
    {7, ModelKind::kModel, "MessageSource", "", "none", "none",
     "A[1] beyond 32 bits: status 207", kOneReads, true},
    SOURCE_PLACEHOLDER(8, "R08BN"),
    SOURCE_PLACEHOLDER(9, "R08BO"),
    SOURCE_PLACEHOLDER(10, "R08BP"),
    SOURCE_PLACEHOLDER(11, "R08BQ"),
    SOURCE_PLACEHOLDER(12, "R08BR"),
};
#undef SOURCE_PLACEHOLDER

// The message text ends in a blank because the rejected selector value is printed straight after
// it.
constexpr ModelFamily kFamily{
    "message source type (ISTINF)", selector::kSource,
    " Неверно задан тип генератора сообщений  ISTINF= ", "once per block", kValues, kNames, SourceStopCauses,
};

}  // namespace

// The family is a constant of static storage, so the reference stays valid for the whole run.
const ModelFamily& SourceFamily() { return kFamily; }

// Gives a text only for the probabilities of type 4: (4, 3) yields "the probability of message 3",
// while (4, 131) and (5, 1) yield an empty string.
std::string SourceEntryMeaning(int value, int index) {
    // Type 4 reads A[1]..A[JU]; JU is at most 130 there.
    if (value == 4 && index >= 1 && index <= 130)
        return "the probability of message " + std::to_string(index);
    return std::string();
}
