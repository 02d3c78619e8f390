// Sending one block symbol by symbol through the modem and radio channel.
#pragma once

#include <cstdint>

#include "channel/channel_tables.h"
#include "channel/radio_channel.h"
#include "base/blocks.h"

class GaussSumsAhead;

// Sends the NS symbols of block t: for each, the fading, the detector
// reference, the timing offset and the radio channel, in that order; the
// channel's output sample goes to Received[k]. PrevSymbol is the symbol
// sent before the block, NextWord[1] the one sent after it.
struct BlockSymbols {
    const Word& SentWord;   // the block's symbols 1..NS
    int32_t NS;
    int32_t PrevSymbol;     // the symbol sent before the block
    const Word& NextWord;   // the word sent after it
};
void TransmitBlock(int32_t t, const ModelContext& context, const BlockSymbols& block,
                   RealBlock& Received);

// One symbol n with its neighbours in the transmitted stream. The timing
// offset lives in S[17]: worked out for every symbol, or with decoder type
// V[8] = 5 only at the first symbol of the run and held from then on.
struct SymbolTriple {
    int32_t prev, cur, next;
};
void TransmitSymbol(int32_t n, const ModelContext& context, SymbolTriple symbols,
                    Real6& received);

// The symbol chain of a run, chosen once from the selectors.
struct SymbolChain {
    // No fading (V[6] = 1), an ideal detector (V[4] = 0 or 1) and a
    // constant timing offset (V[3] = 1): amplitude 1, reference (1, 0) and
    // offset A[131] for every symbol, nothing drawn, so the three models
    // need not run symbol by symbol.
    bool constant_modem = false;
    bool silent_neighbours = false;  // signal type 2: the channel sees 0 beside the symbol
    bool announced_signal = false;   // a signal type outside 1 and 2: its lines for every symbol
    ChannelModel channel = nullptr;  // the model of V[7]; nullptr: the dispatcher (reserved, invalid)
    ChannelStateStep channel_state = nullptr;  // its state-only form, for the state pass
    // Whether a model after the fading reads its amplitude (the lock
    // detector V[4] = 3, the timing lock loop V[3] = 4): else the state
    // pass steps the fading's state without forming the amplitude.
    bool fading_read = true;
};
void BuildSymbolChain(const Selectors& V, SymbolChain& chain);

// TransmitBlock through the chosen chain: the same values, draws and lines
// for every symbol, reading the run's parameters and the block storage.
void SendBlock(const SymbolChain& chain, int32_t t, ParameterStore& P, TrialStorage& T);

// How the state pass steps a block: channel_skip (below), and where the
// Gauss-Markov pairs take their draws from (formed ahead; nullptr: one
// pair at a time).
struct PassSteps {
    int64_t channel_skip = 0;
    GaussSumsAhead* ahead = nullptr;
};

// The state pass's form of TransmitBlock (engine/run_counts.cpp): the
// fading and the timing offset run for every symbol as in TransmitBlock,
// the detector in its state-only form (SyncDetectorState), and they keep
// their state the same way. The radio channel runs in its state-only form
// (chain.channel_state: what it carries and draws, its receiver noise
// skipped by jump-ahead), or, with channel_skip above 0 (a channel that
// carries nothing and draws only the receiver's Gaussian noise), not at
// all: its draws of one symbol are skipped with one multiply by
// channel_skip (16807^k mod 2^31 - 1, k those draws). No sample is formed.
void TransmitBlockState(int32_t t, const ModelContext& context, const BlockSymbols& block,
                        const SymbolChain& chain, const PassSteps& steps);
