// The code table as the fast decoders read it: bit masks of its rows, the
// minimum-distance outcome of every decision pattern of a short word, and
// the rows' places in the Walsh-Hadamard matrix. Made once, when the table
// is built at block 1, into TrialStorage::Digest.
#pragma once

#include <cstdint>

#include "base/blocks.h"

// Describes rows 1..JU of CodeTable over positions 1..NS in `digest`; a
// table of more than 20 positions or 30 rows is left "not ready", which
// sends the decoders to their table-reading forms.
void DigestCodeTable(int32_t NS, int32_t JU, const CodeTableArray& CodeTable,
                     CodeTableDigest& digest);

// The minimum-distance outcome (the row decoded, 0 for a refusal) of hard
// decisions +-1 given as a bit mask (bit k - 1 set where Decided[k] = +1),
// from the row masks: the search of MinimumDistancePlain on the same
// distances.
int32_t NearestRowOfMask(const CodeTableDigest& digest, uint32_t mask);
