// The carrier reference of the synchronous detector.
#pragma once

#include <cstdint>

#include "base/blocks.h"

class GaussSumsAhead;

// Dispatches on the detector type V[4]: 0 and 1 ideal reference, 2 noisy
// reference with random inversions, 3 noisy reference with a lock detector;
// 4..7 reserved. Writes cos and sin of the reference phase error of symbol
// n. State: S[3], S[4] reference noise, S[10] reference sign, S[16] lock
// counter.
void SyncDetector(int32_t n, const ModelContext& context, Real6 fading, Real6& cos_phi,
                  Real6& sin_phi);

// What SyncDetector carries and draws for symbol n, for the state pass of a
// split run: the reference noise, sign and lock counter advanced exactly as
// there, the reference vector (which only the receiver's sample reads) not
// formed. With `ahead`, the reference noise's draws are taken from it.
void SyncDetectorState(int32_t n, const ModelContext& context, Real6 fading,
                       GaussSumsAhead* ahead = nullptr);
