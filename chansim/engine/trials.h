// The Monte-Carlo loop over M blocks.
#pragma once

#include "base/blocks.h"

// Runs the whole simulation on the store; the results are left in B.
// The storage is the caller's so that it can live outside the stack.
void RunTrials(ParameterStore& P, TrialStorage& T);
