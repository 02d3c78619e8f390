// The causes of run-time stops that can be read off the configuration: a
// division by zero or an invalid operation that a model's parameters make
// possible. They let the stop line name the model and the entry involved,
// and `chansim check` list them before a run.
#pragma once

#include <string>
#include <vector>

#include "base/model_table.h"
#include "base/parameters.h"

// Every cause the store makes possible, in the order the models run: the
// causes of each family's table, family by family.
void FindStopCauses(const ParameterStore& P, std::vector<StopCause>& causes);

// The words of the stop line of an arithmetic stop of this configuration:
// "division by zero" (or "invalid floating-point operation") and the
// causes of that status joined by " or "; the plain words when the store
// names none, and for other statuses.
std::string StopCauseText(const ParameterStore& P, int status);
