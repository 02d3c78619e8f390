// Stop causes: each row is a model, the entry that makes its arithmetic
// fail, and the status the fault gives (as the parameter reference lists
// them). Only conditions that make the fault certain once the model runs
// with that entry are listed, so a named stop never blames a bystander.
#include "engine/stop_causes.h"

#include <cmath>

#include "base/stops.h"
#include "base/model_table.h"
#include "channel/channel_tables.h"
#include "coding/coding_tables.h"
#include "modem/modem_tables.h"

namespace {

bool In(int32_t v, int lo, int hi) { return v >= lo && v <= hi; }

void Add(std::vector<StopCause>& causes, int status, const char* text) {
    causes.push_back(StopCause{status, text});
}

}  // namespace

void FindStopCauses(const ParameterStore& P, std::vector<StopCause>& causes) {
    const auto& A = P.A;
    const auto& V = P.V;
    const long double rho_source =
        std::fabs(static_cast<long double>(A[entry::kProcessCorrelation]));
    if (In(V[selector::kSource], 1, 3) && P.JU == 1) {
        if (A[entry::kQuantiserTop] == A[entry::kQuantiserBottom])
            Add(causes, kInvalidOperation, "in the message source quantiser (JU = 1, A[5] = A[6])");
        else
            Add(causes, kDivisionByZero, "in the message source quantiser (JU = 1)");
    }
    if (In(V[selector::kSource], 2, 3) && rho_source > 1.0L)
        Add(causes, kInvalidOperation, "in the message source (|A[3]| > 1)");
    if (In(V[selector::kTiming], 2, 4) &&
        std::fabs(static_cast<long double>(A[entry::kTimingCorrelation])) > 1.0L)
        Add(causes, kInvalidOperation, "in the timing-error model (|A[133]| > 1)");
    if (In(V[selector::kDetector], 2, 3) &&
        std::fabs(static_cast<long double>(A[entry::kReferenceCorrelation])) > 1.0L)
        Add(causes, kInvalidOperation, "in the synchronous detector (|A[142]| > 1)");
    if (V[selector::kFading] == 2 &&
        std::fabs(static_cast<long double>(A[entry::kFadingCorrelation])) > 1.0L)
        Add(causes, kInvalidOperation, "in the Rician fading (|A[162]| > 1)");
    if (V[selector::kFading] == 3 && A[entry::kFadePeriod] == 0.0L)
        Add(causes, kDivisionByZero, "in the periodic fading (A[161] = 0)");
    if ((V[selector::kChannel] == 1 || V[selector::kChannel] == 6) &&
        A[entry::kWindowWidth] == 0.0L) {
        // A point sample: random pulses divide by the zero width, an offset
        // beyond one symbol forms 0/0.
        Add(causes, kDivisionByZero, "in the window channel (A[171] = 0)");
        Add(causes, kInvalidOperation, "in the window channel (A[171] = 0)");
    }
    if (V[selector::kChannel] == 2 && A[entry::kWindowWidth] == 0.0L) {
        Add(causes, kDivisionByZero, "in the amplitude-keying window channel (A[171] = 0)");
        Add(causes, kInvalidOperation, "in the amplitude-keying window channel (A[171] = 0)");
    }
    if (V[selector::kChannel] == 2 && A[entry::kModulationDepth] == -1.0L) {
        Add(causes, kDivisionByZero, "in the amplitude-keying channel (A[172] = -1)");
        Add(causes, kInvalidOperation, "in the amplitude-keying channel (A[172] = -1)");
    }
    if (V[selector::kChannel] == 3 &&
        std::nearbyintl(static_cast<long double>(A[entry::kModulationParameter])) == -1.0L) {
        Add(causes, kDivisionByZero, "in the envelope channel (A[171] = -1)");
        Add(causes, kInvalidOperation, "in the envelope channel (A[171] = -1)");
    }
    if (V[selector::kChannel] == 5 || V[selector::kChannel] == 7) {
        if (A[entry::kSamplingStep] == 0.0L && A[entry::kSamplingSpan] == 0.0L)
            Add(causes, kInvalidOperation, "in the limiter channel (A[171] = 0, A[174] = 0)");
        else if (A[entry::kSamplingStep] == 0.0L)
            Add(causes, kDivisionByZero, "in the limiter channel (A[174] = 0)");
        if (A[entry::kSamplingStep] != 0.0L) {
            const long double n =
                static_cast<long double>(A[entry::kSamplingSpan]) / A[entry::kSamplingStep] + 1.0L;
            if (!(n >= -2147483648.5L && n <= 2147483647.5L))
                Add(causes, kInvalidOperation,
                    "in the limiter channel (N = A[171] / A[174] + 1 does not fit a 32-bit integer)");
        }
    }
    if (A[entry::kPulseAmplitude] > 0.0L && A[entry::kPulseDuration] == 0.0L)
        Add(causes, kDivisionByZero, "in the random pulses (A[157] = 0)");
    if (A[entry::kCorrelatedDeviation] > 0.0L && A[entry::kCorrelationDecay] < 0.0L)
        Add(causes, kInvalidOperation, "in the correlated noise (A[160] < 0)");
}

std::string StopCauseText(const ParameterStore& P, int status) {
    std::string text = PlainStopReason(status);
    if (status != kDivisionByZero && status != kInvalidOperation) return text;
    std::vector<StopCause> causes;
    FindStopCauses(P, causes);
    bool first = true;
    for (const StopCause& c : causes) {
        if (c.status != status) continue;
        text += first ? " " : " or ";
        text += c.text;
        first = false;
    }
    return text;
}
