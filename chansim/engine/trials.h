// The Monte-Carlo loop over M blocks.
#pragma once

#include "base/blocks.h"
#include "base/stops.h"

// What one run of a configuration owns: its parameter store and its block
// storage (with the models' carried state). A run split over threads
// copies it for each worker; two runs with their own records do not touch
// each other, one after the other or at the same time. Some kilobytes:
// allocate it rather than put it on a small stack.
struct RunState {
    ParameterStore params;
    TrialStorage trials;
};

// Runs the whole simulation on the store; the results are left in B, or
// the stop comes back. The storage is the caller's so that it can live
// outside the stack.
[[nodiscard]] RunStop RunTrials(ParameterStore& P, TrialStorage& T);
