// Deep-space part of SGP4 (SDP4), used by sgp4.cpp only: the lunar and solar
// perturbation coefficients, the resonance set-up, the secular and resonance
// update at a time, and the long-periodic lunar-solar terms.
#pragma once

#include "sgp4/sgp4.h"

// Intermediate results of the lunar-solar set-up that DeepSpaceResonanceInit
// needs besides the coefficients kept in DeepSpaceTerms.
struct LunarSolarSetup {
    double sinim, cosim, emsq;
    double s1, s2, s3, s4, s5;       // lunar
    double ss1, ss2, ss3, ss4, ss5;  // solar
    double z1, z3, z11, z13, z21, z23, z31, z33;
    double sz1, sz3, sz11, sz13, sz21, sz23, sz31, sz33;
};

// Lunar and solar coefficients for the mean elements at time tc (minutes
// from the epoch; the set-up uses tc = 0).
void LunarSolarCoefficients(const Sgp4Model& model, double tc, DeepSpaceTerms& deep,
                            LunarSolarSetup& setup);

// Secular rates and, for 12 h and 24 h orbits, the resonance coefficients.
void DeepSpaceResonanceInit(const Sgp4Model& model, const LunarSolarSetup& setup,
                            DeepSpaceTerms& deep);

// Mean elements as they evolve under the secular lunar-solar rates and the
// resonance terms at t minutes from the epoch.
struct MeanElements {
    double em, argpm, inclm, mm, nodem, nm;
};
void DeepSpaceSecular(Sgp4Model& model, double t, MeanElements& mean);

// Osculating elements with the long-periodic lunar-solar terms added.
struct PeriodicElements {
    double ep, inclp, nodep, argpp, mp;
};
void DeepSpacePeriodic(const Sgp4Model& model, double t, PeriodicElements& el);
