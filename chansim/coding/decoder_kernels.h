// The instruction-set kernels of the decoders, each in the file of its
// set (decoder_avx2.cpp, decoder_avx512.cpp); decoder.cpp holds the scalar
// forms and chooses a kernel at run time. Every kernel gives the values of
// its scalar form: the proofs are beside each kernel and the bit-level
// tests in decoder_test.cpp and correlation_test.cpp.
#pragma once

#include <cstdint>

#include "coding/decoder.h"

namespace decoder_detail {

#if defined(__x86_64__) && defined(__GNUC__)
// distance[i] := the positions 1..NS where Decided differs from row i,
// i = 1..JU (AVX2 with POPCNT).
void RowDistancesAvx2(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                      const Word& Decided, int32_t distance[33]);
// The minimum-distance decoder's outcome: the row decoded, 0 for a refusal
// (AVX-512).
int32_t MinimumDistanceAvx512(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                              const Word& Decided);
// The correlation sums c[1..JU] of the stored values r[1..NS]; the doubt
// flags (0: every sum is the stored sum). AVX2 for JU <= 28; AVX-512.
uint64_t CorrelationSumsAvx2(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                             const double r[21], double c[31]);
uint64_t CorrelationSumsAvx512(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                               const double r[21], double c[31]);
#endif

}  // namespace decoder_detail
