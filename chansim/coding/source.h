// The message source and the codeword of one block.
#pragma once

#include <cstdint>

#include "base/blocks.h"

// Produces block t into T.NextWord (and T.SourceSample, T.MessageNumber for
// the message sources), drawing from P.IX; builds T.CodeTable at block 1.
// Reads the dimensions NS, JU, the selectors and the parameters of P, and
// changes only its generator state.
void MakeBlock(int32_t t, ParameterStore& P, TrialStorage& T);

// One draw of the source selected by V[1] (ISTINF). For the message
// sources n is the block number and Out the message number; for the symbol
// sources n is the global symbol number and Out one symbol of NextWord,
// which holds the preceding symbol of the stream on entry.
// What a source reads and changes: the selectors, the number of messages,
// the parameters, the generator state, the sampled value and the state it
// carries from block to block.
struct SourceContext {
    const Selectors& V;
    int32_t JU;
    const RealParams& A;
    int32_t& IX;
    Real6& SourceSample;
    SourceStateArray& SourceState;
};
void MessageSource(int32_t n, const SourceContext& source, int32_t& Out);

// The phase of the sine source (V[1] = 1) one block on: phase + A[2], less
// its whole turns of 2 pi, stored. It draws nothing and depends only on the
// phase before, so the phase of any block follows from A[1] and A[2].
void NextSinePhase(const RealParams& A, Real6& phase);

// Maps the sample onto the nearest of the JU levels from lower to upper
// (clipping it to the range first) and gives its number 1..JU.
void Quantize(Real6& SourceSample, int32_t JU, Real6 upper, Real6 lower, int32_t& MessageNumber);
