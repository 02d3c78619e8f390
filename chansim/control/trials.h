// The Monte-Carlo loop over M blocks.
#pragma once

#include "control/blocks.h"
#include "control/stops.h"

// Runs the whole simulation on the store; the results are left in B, or
// the stop comes back. The storage is the caller's so that it can live
// outside the stack.
[[nodiscard]] RunStop RunTrials(ParameterStore& P, TrialStorage& T);
