// The synchronisation (timing) error models V[3].
#include "modem/modem_tables.h"

#include <cmath>

#include "base/stops.h"

namespace {

// Describes the timing-error models chosen by V[3] as constant data and computes no offsets
// itself. One table names the parameters, another gives a row per selector value with the A
// entries it reads, and a single family record joins both to a check that reports parameter values
// bound to stop a run. Callers reach all of it through TimingFamily, the one function with
// external linkage.
bool In(int32_t v, int lo, int hi) { return v >= lo && v <= hi; }


// The stop causes of the family's models.
void TimingStopCauses(const ParameterStore& P, std::vector<StopCause>& causes) {
    const auto& A = P.A;
    const auto& V = P.V;
    // Only types 2 to 4 use the correlation, so a bad A[133] is no stop cause under type 1. The
    // limits themselves pass: at 1 the root of 1 - rho * rho is 0, while 1.25 gives the root of
    // -0.5625, which is invalid.
    if (In(V[selector::kTiming], 2, 4) &&
        std::fabs(static_cast<long double>(A[entry::kTimingCorrelation])) > 1.0L)
        AddStopCause(causes, kInvalidOperation, "in the timing-error model (|A[133]| > 1)");
}

// The last column must agree with the read lists below: A[131] belongs to types 1, 3 and 4, so
// type 2 has no constant offset. The strong-symbol count is stored less one, so 2 means three in a
// row.
constexpr ParameterName kNames[] = {
    {"timing_offset", 'A', entry::kTimingOffset, "symbol durations",
     "constant timing offset (negative: early)", "V[3] = 1, 3, 4"},
    {"timing_deviation", 'A', entry::kTimingDeviation, "symbol durations",
     "deviation of the offset (type 2) or of the reference noise (types 3, 4)", "V[3] = 2, 3, 4"},
    {"timing_correlation", 'A', entry::kTimingCorrelation, "-1..1",
     "correlation of the random part between successive symbols", "V[3] = 2, 3, 4"},
    {"timing_weak_fading", 'A', entry::kTimingWeakFading, "amplitude",
     "fading amplitude below which a symbol counts as weak", "V[3] = 4"},
    {"timing_weak_symbols", 'A', entry::kTimingWeakSymbols, "symbols",
     "weak symbols in a row tolerated in lock", "V[3] = 4"},
    {"timing_strong_symbols", 'A', entry::kTimingStrongSymbols, "symbols",
     "strong symbols in a row, less one, that regain lock", "V[3] = 4"},
    {"timing_type", 'V', selector::kTiming, "selector", "synchronisation error model", "V[3]"},
};

constexpr int kConstantReads[] = {131};
constexpr int kMarkovReads[] = {132, 133};
constexpr int kReferenceReads[] = {131, 132, 133};
constexpr int kLockReads[] = {131, 132, 133, 134, 135, 136};

// The empty braces are the read list: a placeholder depends on no A entry.
#define TIMING_PLACEHOLDER(value, name) \
    {value, ModelKind::kPlaceholder, "Placeholder", name, "none", "none", \
     "none; writes one line each time the offset is worked out", {}, false}

// Types 2 to 4 continue from values left in S by earlier symbols, hence kCarriesState.
constexpr SelectorValue kValues[] = {
    {1, ModelKind::kModel, "SyncErrors", "", "none", "the held offset (S[17])", "none",
     kConstantReads, true},
    {2, ModelKind::kModel, "GaussMarkov", "", "one Gaussian number per symbol",
     "the Gauss-Markov value (S[1])", "A[133] outside -1..1: invalid operation", kMarkovReads,
     false,
     AcrossBlocks::kCarriesState},
    {3, ModelKind::kModel, "ReferencePhase", "", "two Gaussian numbers per symbol",
     "the reference noise (S[1], S[2])",
     "A[133] outside -1..1: invalid operation; an in-phase reference of 0: division by zero",
     kReferenceReads, false,
     AcrossBlocks::kCarriesState},
    {4, ModelKind::kModel, "LockCounter, ReferencePhase", "", "two Gaussian numbers per symbol",
     "the reference noise (S[1], S[2]) and the lock counter (S[15])",
     "as type 3; in lock with a fading amplitude of 0: division by zero", kLockReads, false,
     AcrossBlocks::kCarriesState},
    TIMING_PLACEHOLDER(5, "R08C4"),
    TIMING_PLACEHOLDER(6, "R08C5"),
    TIMING_PLACEHOLDER(7, "R08C6"),
    TIMING_PLACEHOLDER(8, "R08C7"),
    TIMING_PLACEHOLDER(9, "R08C8"),
    TIMING_PLACEHOLDER(10, "R08C9"),
};
#undef TIMING_PLACEHOLDER

constexpr ModelFamily kFamily{
    "timing-error model", selector::kTiming, " Неверно заданы ошибки синхронизации V[3]= ",
    "each time the timing offset is worked out: once per symbol, once in the run with decoder "
    "type 5",
    kValues, kNames, TimingStopCauses,
};

}  // namespace

// The record is a compile-time constant, so the reference is valid even during static
// initialisation.
const ModelFamily& TimingFamily() { return kFamily; }
