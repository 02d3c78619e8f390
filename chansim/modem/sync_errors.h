// Timing offset of the receiver's sampling instant, in symbol durations
// (negative: early).
#pragma once

#include <cstdint>

#include "base/blocks.h"

// Dispatches on the synchronisation type V[3]: 1 constant offset, 2
// correlated Gaussian offset, 3 phase of a noisy reference, 4 the same with
// a lock detector; 5..10 reserved. Writes tau for symbol n. State: S[1], S[2]
// reference components, S[15] lock counter.
void SyncErrors(int32_t n, const ModelContext& context, Real6 fading, Real6& tau);

class GaussSumsAhead;

// SyncErrors for the state pass: the same values and draws, the correlated
// Gaussian offset's draws taken from `ahead` (the run's own form is left
// without a test for the pass).
void SyncErrorsState(int32_t n, const ModelContext& context, Real6 fading, Real6& tau,
                     GaussSumsAhead& ahead);
