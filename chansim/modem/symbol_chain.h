// Sending one block symbol by symbol through the modem and radio channel.
#pragma once

#include <cstdint>

#include "control/blocks.h"

// Sends the NS symbols of block t: for each, the fading, the detector
// reference, the timing offset and the radio channel, in that order; the
// channel's output sample goes to Received[k]. PrevSymbol is the symbol
// sent before the block, NextWord[1] the one sent after it.
void TransmitBlock(int32_t t, const Selectors& V, const RealParams& A, ModelState& S,
                   int32_t& IX, const Word& SentWord, int32_t NS, RealBlock& Received,
                   int32_t PrevSymbol, const Word& NextWord);

// One symbol n with its neighbours in the transmitted stream. The timing
// offset lives in S[17]: worked out for every symbol, or with decoder type
// V[8] = 5 only at the first symbol of the run and held from then on.
void TransmitSymbol(int32_t n, const Selectors& V, const RealParams& A, ModelState& S,
                    int32_t& IX, int32_t prev, int32_t cur, int32_t next, Real6& received);
