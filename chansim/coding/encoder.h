// The block encoder: the code table of the code selected by KODER (V[2]).
// Row i of the table is the codeword of message number i, symbols +1 (a
// binary one) and -1 (a zero) in columns 1..NS.
#pragma once

#include <cstdint>

#include "base/blocks.h"

// Fills the code table once, before the first message. A code type outside
// the list or dimensions the construction refuses end the run with status 1.
// A reserved code writes its placeholder line into `out`, the run's record
// (none: on the console).
struct ModelOutput;
void BuildCodeTable(int32_t code, int32_t NS, int32_t JU, CodeTableArray& CodeTable,
                    ModelOutput* out = nullptr);

// All JU = 2^k binary words of length k, row i holding i - 1 in binary with
// column 1 the most significant bit.
// A k that does not give JU words writes its error into `out` (none: on the
// console) and ends the run with status 1.
void BinaryWords(int32_t k, int32_t JU, CodeTableArray& CodeTable, ModelOutput* out = nullptr);

// x to the power y: exp(y ln |x|), and for x = 0 the value 1 when y = 0,
// else 0.
Real6 Power(Real6 x, Real6 y);
