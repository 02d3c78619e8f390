// Decoding of one received block.
#pragma once

#include <cstdint>

#include "base/blocks.h"

// Decodes block t: the decoder V[8] of P reads T.Received against
// T.CodeTable and writes T.Reliability, T.Decided and T.DecodedMessage
// (0: refused).
void DecodeBlock(int32_t t, const ParameterStore& P, TrialStorage& T);

// One symbol decision against the threshold: +1 when r - threshold >= 0,
// else -1; the reliability is the distance of r from the threshold.
void HardDecision(Real6 r, Real6 threshold, int32_t& decided, Real6& reliability);
// The same in extended precision: the reference, and the path for a
// difference whose rounding the double form cannot prove.
void HardDecisionReference(Real6 r, Real6 threshold, int32_t& decided, Real6& reliability);

// The correlation decoder (type 5) in two forms that decode alike: with the
// sums in double, which declines (returns false, DecodedMessage untouched)
// when a code entry is not -1, 0 or +1 or a rounding cannot be proved
// equal to the extended one, and the extended-precision reference.
bool MaximumCorrelationDouble(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                              const RealBlock& Received, int32_t& DecodedMessage);
// The double form with the instruction set named (for the tests, which
// compare the forms): the widest of the named one and those below it that
// the processor has. MaximumCorrelationDouble takes the widest there is;
// MaximumCorrelationDoubleScalar none.
enum class CorrelationForm { kScalar, kAvx2, kAvx512 };
// What the correlation sums read: rows 1..JU of the code table, symbols
// 1..NS, and the received values.
struct CorrelationBlock {
    int32_t NS;
    int32_t JU;
    const CodeTableArray& CodeTable;
    const RealBlock& Received;
};
bool MaximumCorrelationDoubleIn(CorrelationForm form, const CorrelationBlock& block,
                                int32_t& DecodedMessage);
bool MaximumCorrelationDoubleScalar(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                                    const RealBlock& Received, int32_t& DecodedMessage);
void MaximumCorrelationReference(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                                 const RealBlock& Received, int32_t& DecodedMessage);

// The minimum-distance search (type 1) without AVX-512: the form taken
// where the processor lacks it (for the tests, which compare the forms).
void MinimumDistancePlain(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                          const Word& Decided, int32_t& DecodedMessage);

// Fast forms of the decoders from the code table's digest (code_digest.h),
// each giving what its reference gives; false, with nothing changed, where
// the digest is not ready for this table or the form cannot be sure.
// The minimum-distance outcome for hard decisions +-1 (as HardDecisions
// makes them) by bit masks or, for NS <= 8, one table look-up.
// The same for decisions given as a mask (bit k - 1 set where Decided[k] is
// +1, the others -1).
bool MinimumDistanceFromMask(const CodeTableDigest& digest, int32_t NS, int32_t JU, uint32_t plus,
                             int32_t& DecodedMessage);
bool MinimumDistanceFromDigest(const CodeTableDigest& digest, int32_t NS, int32_t JU,
                               const Word& Decided, int32_t& DecodedMessage);
// The correlation decoder for a table of +-1 times Walsh-Hadamard rows, by
// the fast transform, when the best row leads the others by far more than
// any rounding could change (the bound is beside the code).
bool MaximumCorrelationWalsh(const CodeTableDigest& digest, int32_t NS, int32_t JU,
                             const RealBlock& Received, int32_t& DecodedMessage);
// The same from estimates approx[0..NS-1] of the received values, each
// within `error` of its stored value, the stored values being 0 or at
// least 2^-80 in magnitude: decides only when the best row leads by more
// than the estimates and every rounding could change.
struct ReceivedEstimates {
    const double* approx;
    double error;
};
bool MaximumCorrelationWalshNear(const CodeTableDigest& digest, int32_t NS, int32_t JU,
                                 const ReceivedEstimates& estimates, int32_t& DecodedMessage);
