// Sending one block symbol by symbol through the modem and radio channel.
#pragma once

#include <cstdint>

#include "control/blocks.h"

void TransmitBlock(int32_t t, const Selectors& V, const RealParams& A, ModelState& S,
                   int32_t& IX, const Word& SentWord, int32_t NS, RealBlock& Received,
                   int32_t PrevSymbol, const Word& NextWord);
