// The causes of run-time stops that can be read off the configuration: a
// division by zero or an invalid operation that a model's parameters make
// possible. They let the stop line name the model and the entry involved,
// and `chansim check` list them before a run.
#pragma once

#include <string>
#include <vector>

#include "base/parameters.h"

struct StopCause {
    int status;        // 200 or 207
    std::string text;  // "in the window channel (A[171] = 0)"
};

// Every cause the store makes possible, in the order the models run.
void FindStopCauses(const ParameterStore& P, std::vector<StopCause>& causes);

// Gives each arithmetic status its named reason: "division by zero" and
// the causes of that status joined by " or ". Called after the checks,
// before the run.
void NameStopCauses(const ParameterStore& P);
