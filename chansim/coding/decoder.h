// Decoding of one received block.
#pragma once

#include <cstdint>

#include "control/blocks.h"

void DecodeBlock(int32_t t, const Selectors& V, const RealParams& A, int32_t NS,
                 int32_t JU, const CodeTableArray& CodeTable, WorkArray& DecoderWork,
                 const RealBlock& Received, RealBlock& Reliability, Word& Decided,
                 int32_t& DecodedMessage);

// One symbol decision against the threshold: +1 when r - threshold >= 0,
// else -1; the reliability is the distance of r from the threshold.
void HardDecision(Real6 r, Real6 threshold, int32_t& decided, Real6& reliability);
