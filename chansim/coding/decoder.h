// Decoding of one received block.
#pragma once

#include <cstdint>

#include "control/blocks.h"

void DecodeBlock(int32_t t, const Selectors& V, const RealParams& A, int32_t NS,
                 int32_t JU, const CodeTableArray& CodeTable, WorkArray& DecoderWork,
                 const RealBlock& Received, RealBlock& Reliability, Word& Decided,
                 int32_t& DecodedMessage);
