// The synchronous detector models V[4].
#include "modem/modem_tables.h"

#include <cmath>

#include "base/stops.h"

namespace {

bool In(int32_t v, int lo, int hi) { return v >= lo && v <= hi; }


// The stop causes of the family's models.
void DetectorStopCauses(const ParameterStore& P, std::vector<StopCause>& causes) {
    const auto& A = P.A;
    const auto& V = P.V;
    // Only types 2 and 3 read A[142], so an out-of-range value left there does not matter to the
    // ideal or reserved types. The test is strict: exactly 1 or -1 adds no cause, 1.01 does. The
    // division by zero of type 3 in lock depends on the fading amplitude of a symbol, which the
    // parameters alone do not decide.
    if (In(V[selector::kDetector], 2, 3) &&
        std::fabs(static_cast<long double>(A[entry::kReferenceCorrelation])) > 1.0L)
        AddStopCause(causes, kInvalidOperation, "in the synchronous detector (|A[142]| > 1)");
}

// The last text of an entry names the V[4] values whose model reads it, so it must agree with the
// read lists below. With detector_strong_symbols = 1 the counter goes from -2 to -1 to 0, and lock
// returns at the second strong symbol.
constexpr ParameterName kNames[] = {
    {"inversion_probability", 'A', entry::kInversionProbability, "0..1",
     "probability per symbol that the reference jumps to the opposite sign", "V[4] = 2"},
    {"reference_correlation", 'A', entry::kReferenceCorrelation, "-1..1",
     "correlation of the reference noise between successive symbols", "V[4] = 2, 3"},
    {"reference_deviation", 'A', entry::kReferenceDeviation, "relative",
     "deviation of the reference noise in each component", "V[4] = 2, 3"},
    {"reference_quadrature", 'A', entry::kReferenceQuadrature, "relative",
     "static quadrature component b of the reference", "V[4] = 2, 3"},
    {"detector_weak_fading", 'A', entry::kDetectorWeakFading, "amplitude",
     "fading amplitude below which a symbol counts as weak", "V[4] = 3"},
    {"detector_weak_symbols", 'A', entry::kDetectorWeakSymbols, "symbols",
     "weak symbols in a row tolerated in lock", "V[4] = 3"},
    {"detector_strong_symbols", 'A', entry::kDetectorStrongSymbols, "symbols",
     "strong symbols in a row, less one, that regain lock", "V[4] = 3"},
    {"relock_inversion", 'A', entry::kRelockInversion, "0..1",
     "probability that the reference locks again with the inverted sign", "V[4] = 3"},
    {"detector_type", 'V', selector::kDetector, "selector", "synchronous detector model", "V[4]"},
};

constexpr int kInversionReads[] = {141, 142, 143, 144};
// A[141] is absent because LockDetector has no jump test per symbol; its sign can change only at a
// regained lock, by A[148].
constexpr int kLockReads[] = {142, 143, 144, 145, 146, 147, 148};

// A reserved value draws nothing and keeps no state; after its line is written, SyncDetector goes
// on to set cos to 1 and sin to 0.
#define DETECTOR_PLACEHOLDER(value, name) \
    {value, ModelKind::kPlaceholder, "Placeholder", name, "none", "none", \
     "none; writes one line per symbol", {}, false}

// The values must match the switch in SyncDetector: a reserved one is found through this table,
// but a new model also needs its own case there, and one in SyncDetectorState if it carries state
// or draws.
constexpr SelectorValue kValues[] = {
    {0, ModelKind::kModel, "SyncDetector", "", "none", "none", "none", {}, true},
    {1, ModelKind::kModel, "SyncDetector", "", "none", "none", "none", {}, true},
    {2, ModelKind::kModel, "RandomInversions", "",
     "one uniform and two Gaussian numbers per symbol",
     "the reference noise (S[3], S[4]) and its sign (S[10])",
     "A[142] outside -1..1: invalid operation", kInversionReads, false,
     AcrossBlocks::kCarriesState},
    {3, ModelKind::kModel, "LockDetector", "", "two Gaussian numbers per symbol, one uniform at relock",
     "the reference noise (S[3], S[4]), its sign (S[10]) and the lock counter (S[16])",
     "A[142] outside -1..1: invalid operation; in lock with a fading amplitude of 0: division by zero",
     kLockReads, false,
     AcrossBlocks::kCarriesState},
    DETECTOR_PLACEHOLDER(4, "R08DC"),
    DETECTOR_PLACEHOLDER(5, "R08DD"),
    DETECTOR_PLACEHOLDER(6, "R08DE"),
    DETECTOR_PLACEHOLDER(7, "R08DF"),
};
#undef DETECTOR_PLACEHOLDER

// SyncDetector passes on the message as a bare pointer without a length, so it has to stay
// null-terminated. The selector value is printed right after it.
constexpr ModelFamily kFamily{
    "synchronous detector", selector::kDetector,
    " Неверно задана модель синхронного детектора V[4]= ", "once per symbol", kValues, kNames, DetectorStopCauses,
};

}  // namespace

const ModelFamily& DetectorFamily() { return kFamily; }
