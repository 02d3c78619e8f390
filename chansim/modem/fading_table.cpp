// The fading models V[6].
#include "modem/modem_tables.h"

#include <cmath>

#include "base/stops.h"

namespace {

// The stop causes of the family's models.
void FadingStopCauses(const ParameterStore& P, std::vector<StopCause>& causes) {
    const auto& A = P.A;
    const auto& V = P.V;
    // The type is tested first because A[162] has another meaning in type 3: a sharpness of 2 is
    // valid there, while a correlation of 2 is not.
    if (V[selector::kFading] == 2 &&
        std::fabs(static_cast<long double>(A[entry::kFadingCorrelation])) > 1.0L)
        AddStopCause(causes, kInvalidOperation, "in the Rician fading (|A[162]| > 1)");
    // A zero in A[161] matters only here; in type 2 it is a deviation of 0, which leaves the
    // constant component alone.
    if (V[selector::kFading] == 3 && A[entry::kFadePeriod] == 0.0L)
        AddStopCause(causes, kDivisionByZero, "in the periodic fading (A[161] = 0)");
}

// Types 2 and 3 share A[161] to A[163] under different names, so changing V[6] alone gives the
// same numbers a new meaning: a deviation of 0.3 becomes a period of 0.3 symbols.
constexpr ParameterName kNames[] = {
    {"fading_deviation", 'A', entry::kFadingDeviation, "amplitude",
     "deviation of each of the two Gaussian components", "V[6] = 2"},
    {"fading_correlation", 'A', entry::kFadingCorrelation, "-1..1",
     "correlation of the components between successive symbols", "V[6] = 2"},
    {"fading_constant", 'A', entry::kFadingConstant, "amplitude",
     "constant (line-of-sight) component; 0 gives Rayleigh fading", "V[6] = 2"},
    {"fade_period", 'A', entry::kFadePeriod, "symbols", "period T of the fade pattern", "V[6] = 3"},
    {"fade_sharpness", 'A', entry::kFadeSharpness, "per symbol", "inverse width of the dip",
     "V[6] = 3"},
    {"ripple_frequency", 'A', entry::kRippleFrequency, "rad per symbol",
     "angular frequency of the ripple", "V[6] = 3"},
    {"ripple_depth", 'A', entry::kRippleDepth, "plain number", "depth of the ripple", "V[6] = 3"},
    {"fading_type", 'V', selector::kFading, "selector", "fading model", "V[6]"},
};

constexpr int kRiceReads[] = {161, 162, 163};
constexpr int kPeriodicReads[] = {161, 162, 163, 164};

// The name is the text Fading() hands to Placeholder, and the tests expect the same strings. The
// amplitude is then set to 1.
#define FADING_PLACEHOLDER(value, name) \
    {value, ModelKind::kPlaceholder, "Placeholder", name, "none", "none", \
     "none; writes one line per symbol", {}, false}

// There is no entry for 0, so V[6] = 0 ends with the selector message, unlike V[4] = 0 in the
// detector. A new model needs a case in Fading() as well, and one that carries state or draws must
// also be handled in FadingState.
constexpr SelectorValue kValues[] = {
    {1, ModelKind::kModel, "Fading", "", "none", "none", "none", {}, true},
    {2, ModelKind::kModel, "RiceMarkov", "", "two Gaussian numbers per symbol",
     "the two Gauss-Markov components (S[5], S[6])", "A[162] outside -1..1: invalid operation",
     kRiceReads, false,
     AcrossBlocks::kCarriesState},
    {3, ModelKind::kModel, "PeriodicFade", "", "none", "none (a function of the symbol number)",
     "A[161] = 0: division by zero", kPeriodicReads, true},
    FADING_PLACEHOLDER(4, "R08B6"),
    FADING_PLACEHOLDER(5, "R08B7"),
    FADING_PLACEHOLDER(6, "R08B8"),
    FADING_PLACEHOLDER(7, "R08B9"),
    FADING_PLACEHOLDER(8, "R08CA"),
};
#undef FADING_PLACEHOLDER

// The trailing blank of the message separates it from the value printed behind it.
constexpr ModelFamily kFamily{
    "fading model", selector::kFading, " Неверно задан тип Фединг V[6]= ", "once per symbol",
    kValues, kNames, FadingStopCauses,
};

}  // namespace

const ModelFamily& FadingFamily() { return kFamily; }
