// Additive interference for one sampling instant, for K = 1, 2 or 4
// receiver channels: Gaussian noise, harmonic interferer, random pulses,
// pulse train, correlated noise and two reserved components.
#pragma once

#include <cstdint>

#include "base/blocks.h"

struct InterferenceSample {
    Real6 z1, z2, z3, z4;
};

// Where a sample is taken: n symbol number, K receiver channel count, W
// detector window width (random pulses only), t sampling time relative to
// the nominal start of the symbol.
struct InterferenceInstant {
    int32_t n;
    int32_t K;
    Real6 W;
    Real6 t;
};

// What the components read and change: the parameters, the generator
// state, and the state they carry from sample to sample (the harmonic
// phase, the pending pulse, the pulse train, the correlated noise).
struct InterferenceContext {
    const RealParams& A;
    int32_t& IX;
    ModelState& S;
};

void AdditiveInterference(const InterferenceInstant& at, const InterferenceContext& context,
                          InterferenceSample& z);

// What AdditiveInterference carries and draws at the same instant, for the
// state pass of a split run: every component but the Gaussian noise runs as
// there and keeps its state the same way; the noise's generator steps are
// skipped by jump-ahead (one multiply) and no sample is formed.
void AdditiveInterferenceState(const InterferenceInstant& at, const InterferenceContext& context);

// Random rectangular pulses with their spill into the next symbol (reads n
// and W of the instant).
void RandomPulses(const InterferenceInstant& at, const InterferenceContext& context, Real6& p1,
                  Real6& p2);

// Trapezoidal pulse train on the run's time axis; adds to z1 and z2 (reads
// n and t of the instant).
void PulseTrain(const InterferenceInstant& at, const InterferenceContext& context, Real6& z1,
                Real6& z2);
