// The radio channel: one detector output sample per transmitted symbol.
#pragma once

#include <cstdint>

#include "base/blocks.h"

// What the symbol chain hands the channel for one symbol: the symbol number
// n, the previous, current and next symbol values (neighbours 0 for signal
// type 2), the timing offset tau in symbol durations, the detector's
// reference phase error as cos and sin, and the fading amplitude.
struct ChannelSymbol {
    int32_t n;
    int32_t prev;
    int32_t cur;
    int32_t next;
    Real6 tau;
    Real6 cos_phi;
    Real6 sin_phi;
    Real6 fading;
};

// What a channel model reads and changes besides its symbol: the run's
// parameters and selectors, the generator state, and the model state that
// it carries from symbol to symbol (the interference's phases, pulses and
// correlated noise, the differential channel's previous symbol).
using ChannelContext = ModelContext;

// Dispatches on the channel type V[7]; writes the output sample y.
void RadioChannel(const ChannelSymbol& sym, const ChannelContext& context, Real6& y);
