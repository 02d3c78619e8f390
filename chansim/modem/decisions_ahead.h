// Hard decisions made with the noise, ahead of the decoder: for a link whose
// decoder reads the received values only through its hard decisions, the
// decisions of a block come from the noise's twelve-uniform sums compared
// with two bounds, without forming the samples.
#pragma once

#include <cstdint>

#include "base/blocks.h"
#include "channel/channel_models.h"

// Block t as the constant modem hands it to the coherent window channel
// (V[7] = 1): when the decoder is minimum distance after hard decisions
// (V[8] = 1), the Gaussian noise is the twelve-uniform sum and the only
// interference, and every level is +1 or -1, writes T.Decided[1..NS] as
// DecodeBlock's hard decisions of the samples would be, draws what the
// channel would draw, sets T.DecisionsAhead to 1 and returns true. For the
// correlation decoder (V[8] = 5) of Walsh rows it also decides the word
// (T.DecodedMessage, T.DecisionsAhead 2) where the best row leads by more
// than the samples' estimates from their generator states could change.
// Otherwise false, with nothing drawn or written (the bounds of
// T.AheadBounds aside).
bool DecideBlockAhead(const ConstantModemBlock& block, ParameterStore& P, TrialStorage& T);

// The least stored twelve-uniform sum (in units of 2^-59) whose sample
// stored(level + stored((s - 6) sigma)) is decided +1 against the
// threshold, by the reference's extended steps; 2^63 when none is.
uint64_t LeastSumDecidedPlus(long double level, Real6 sigma, Real6 threshold);
