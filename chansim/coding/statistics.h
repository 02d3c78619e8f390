// Error statistics: the running probabilities in B[1]..B[4].
#pragma once

#include <cstdint>

#include "base/blocks.h"

void CountErrors(int32_t t, int32_t M, const Selectors& V, const RealParams& A,
                 int32_t NS, const Real6& SampleCopy, int32_t MessageCopy,
                 const Word& SentWord, const RealBlock& Received, const Word& Decided,
                 int32_t DecodedMessage, Results& B, WorkArray& StatWeights);

// counter := stored(counter + weight): one counter step, in double when it
// provably stores the same value (control/real6_double.h), else in
// extended precision.
void AddWeight(Real6& counter, Real6 weight);
