// Stop causes, gathered from the families' tables. Each family lists its
// models, the entry that makes their arithmetic fail and the status the
// fault gives; only conditions that make the fault certain once the model
// runs with that entry are listed, so a named stop never blames a bystander.
#include "engine/stop_causes.h"

#include "base/stops.h"
#include "modem/parameter_names.h"

void FindStopCauses(const ParameterStore& P, std::vector<StopCause>& causes) {
    for (const ModelFamily* family : AllModelFamilies())
        if (family->stop_causes != nullptr) family->stop_causes(P, causes);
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
