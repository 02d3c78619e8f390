// The channel models selected by V[7]. Each takes the symbol and its
// context (the parameters, the generator state, the model state it
// carries), writes the output sample y and may update the carried state.
#pragma once

#include <cstdint>

#include "channel/radio_channel.h"

void CoherentWindowChannel(const ChannelSymbol& sym, const ChannelContext& context, Real6& y);             // type 1
void AmplitudeWindowChannel(const ChannelSymbol& sym, const ChannelContext& context, Real6& y);            // type 2
void EnvelopeChannel(const ChannelSymbol& sym, const ChannelContext& context, Real6& y);                   // type 3
void TwoBranchEnvelopeChannel(const ChannelSymbol& sym, const ChannelContext& context, Real6& y);          // type 4
void LimiterChannel(const ChannelSymbol& sym, const ChannelContext& context, Real6& y);                    // type 5
void DifferentialCoherentChannel(const ChannelSymbol& sym, const ChannelContext& context, Real6& y);       // type 6
void DifferentialLimiterChannel(const ChannelSymbol& sym, const ChannelContext& context, Real6& y);        // type 7

// What each model carries and draws, for the state pass of a split run
// (engine/run_counts.cpp): the interference at the model's instants with
// the Gaussian noise skipped by jump-ahead (AdditiveInterferenceState) and,
// for types 6 and 7, the differential encoder; no sample is formed.
void WindowChannelState(const ChannelSymbol& sym, const ChannelContext& context);                // types 1, 2
void EnvelopeChannelState(const ChannelSymbol& sym, const ChannelContext& context);              // type 3
void TwoBranchEnvelopeChannelState(const ChannelSymbol& sym, const ChannelContext& context);     // type 4
void LimiterChannelState(const ChannelSymbol& sym, const ChannelContext& context);               // type 5
void DifferentialCoherentChannelState(const ChannelSymbol& sym, const ChannelContext& context);  // type 6
void DifferentialLimiterChannelState(const ChannelSymbol& sym, const ChannelContext& context);   // type 7

// Type 1 with every step in extended precision: the reference that
// CoherentWindowChannel follows exactly, and its path where the double
// form cannot be proved to give the same sample.
void CoherentWindowChannelReference(const ChannelSymbol& sym, const ChannelContext& context, Real6& y);

// Type 1 for `count` (1..20) consecutive symbols at once, y[k] the sample of
// symbols[k], with exactly the values and draws of CoherentWindowChannel
// symbol after symbol. Only where that is proved cheaply: the Gaussian
// noise is the only interference, no quadrature term (A[172] or sin(phi)
// zero), every window within one symbol and every symbol -1, 0 or +1.
// Returns false, having drawn and written nothing, otherwise; the caller
// then sends the symbols one by one.
bool CoherentWindowBlock(const ChannelSymbol symbols[], int32_t count, const RealParams& A,
                         int32_t& IX, Real6 y[]);

// A block as the constant modem sends it: the same modem values for every
// symbol (the tau, cos_phi, sin_phi and fading of `modem`; its other fields
// are not read), the symbols sent[0..count-1] (sent[0..19] must be readable,
// as in a Word from its element 1), the symbols before and after the block,
// and whether the neighbours are silent (signal type 2).
struct ConstantModemBlock {
    const ChannelSymbol& modem;
    const int32_t* sent;
    int32_t count;
    int32_t before, after;
    bool silent_neighbours;
};
// Whether CoherentWindowBlock takes the block's records with a level of +1
// or -1 for each symbol: then bit k of `plus` is set where symbol k's level
// (the mean its noise is added to) is +1. Draws nothing; false otherwise.
bool CoherentWindowSigns(const ConstantModemBlock& block, const RealParams& A, uint32_t& plus);
