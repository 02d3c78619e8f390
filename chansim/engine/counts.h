// The integer events of a range of blocks: what a run returns, what a
// counts file holds, and what ranges run apart add up to.
#pragma once

#include <cstdint>

#include "engine/batch_counts.h"

struct RunCounts {              // integer events of a range of blocks
    int64_t blocks = 0;         // blocks run
    int64_t symbols = 0;        // blocks * NS
    int64_t symbol_errors = 0;  // decided symbol != sent symbol (what B[1] counts)
    int64_t erasures = 0;       // decided symbol == 0 (what B[2] counts)
    int64_t word_errors = 0;    // decoded message != sent and != 0 (what B[3] counts)
    int64_t refusals = 0;       // decoded message == 0 (what B[4] counts)
    int64_t bit_errors = 0;     // information-bit errors, message number m-1 as log2(JU) bits,
    int64_t bits = 0;           //   counted only when the source is a message source and JU a power of two
    BatchCounts batches;        // the same events by batch of blocks, on the grid fixed from block 1
};

// Adds the events of b to a, batches too.
void AddCounts(RunCounts& a, const RunCounts& b);
