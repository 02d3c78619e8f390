// Fading of the propagation path: the amplitude factor of one symbol.
#pragma once

#include <cstdint>

#include "base/blocks.h"

class GaussSumsAhead;

// Dispatches on the fading type V[6]: 1 none, 2 correlated Rician fading
// (state S[5], S[6]), 3 periodic fade; 4..8 reserved. Writes the amplitude
// of symbol n (1 for the first symbol of the run).
// With `ahead` (the state pass), the Rician components' draws are taken
// from it: the same values.
void Fading(int32_t n, const ModelContext& context, Real6& amplitude,
            GaussSumsAhead* ahead = nullptr);

// What Fading carries and draws for symbol n, for the state pass of a split
// run where no model the pass runs reads the amplitude: the Rician
// components S[5], S[6] stepped exactly as there, the amplitude (their
// envelope, or the periodic fade, which carries nothing) not formed.
void FadingState(int32_t n, const ModelContext& context, GaussSumsAhead* ahead = nullptr);
