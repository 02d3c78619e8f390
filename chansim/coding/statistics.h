// Error statistics: the running probabilities in B[1]..B[4].
#pragma once

#include <cstdint>

#include "base/blocks.h"

// Adds block t (of P.M) to the running probabilities P.B[1]..P.B[4]: the
// decisions T.Decided against T.SentWord, the decoded message against
// T.MessageCopy; the weights 1/M and 1/(M NS) are kept in T.StatWeights.
void CountErrors(int32_t t, ParameterStore& P, TrialStorage& T);

// counter := stored(counter + weight): one counter step, in double when it
// provably stores the same value (base/real6_double.h), else in
// extended precision.
void AddWeight(Real6& counter, Real6 weight);
