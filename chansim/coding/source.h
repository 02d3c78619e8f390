// The message source and the codeword of one block.
#pragma once

#include <cstdint>

#include "control/blocks.h"

// Produces block t into NextWord (and SourceSample, MessageNumber for the
// message sources); builds the code table at block 1.
void MakeBlock(int32_t t, int32_t JU, int32_t NS, CodeTableArray& CodeTable,
               const Selectors& V, const RealParams& A, Real6& SourceSample,
               int32_t& MessageNumber, Word& NextWord, int32_t& IX,
               SourceStateArray& SourceState);
