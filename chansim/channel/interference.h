// Additive interference for one sampling instant, for K = 1, 2 or 4
// receiver channels: Gaussian noise, harmonic interferer, random pulses,
// pulse train, correlated noise and two reserved components.
#pragma once

#include <cstdint>

#include "base/blocks.h"

struct InterferenceSample {
    Real6 z1, z2, z3, z4;
};

// n symbol number, K channel count, W detector window width (random pulses
// only), t sampling time relative to the nominal start of the symbol.
void AdditiveInterference(int32_t n, int32_t K, const RealParams& A, ModelState& S, Real6 W,
                          int32_t& IX, InterferenceSample& z, Real6 t);

// Random rectangular pulses with their spill into the next symbol.
void RandomPulses(int32_t n, const RealParams& A, Real6 W, int32_t& IX, ModelState& S,
                  Real6& p1, Real6& p2);

// Trapezoidal pulse train on the run's time axis; adds to z1 and z2.
void PulseTrain(int32_t n, const RealParams& A, ModelState& S, int32_t& IX, Real6 t,
                Real6& z1, Real6& z2);
