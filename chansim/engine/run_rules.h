// A run of blocks that ends by rules tested between chunks: at a number of
// errors, at a time limit, or when the caller's stop flag is up; otherwise
// at its last block. The chunks depend only on the blocks counted so far,
// so a run's counts do not depend on its threads.
#pragma once

#include <cstdint>

#include "base/blocks.h"
#include "base/parameters.h"
#include "base/stops.h"
#include "engine/run_counts.h"
#include "engine/trials.h"

struct RunRules {
    int64_t stop_errors = 0;        // end at this many errors (0: no such rule)
    bool symbol_errors = false;     // the errors counted are symbol errors, not word errors
    int64_t stop_bit_errors = 0;    // end at this many information-bit errors (0: no such rule)
    long double time_limit = 0.0L;  // end after this many seconds (0: no such rule)
};

// Why a ruled run ended, in the order the rules are tested between chunks.
enum class RunEnd { kCancelled, kErrors, kBitErrors, kBlocks, kTime };

// Blocks of the chunk that follows `done` blocks: at least kRuleChunk, and
// a quarter of what has run, so that a rule overshoots by at most a quarter
// (or one first chunk), while a long run meets few of the joins of its
// threads; never beyond `limit`.
inline constexpr int64_t kRuleChunk = 16384;
int64_t RuleChunk(int64_t done, int64_t limit);

// Whether a ruled run ends after the counts `run` of `limit` blocks asked,
// `elapsed` seconds in, with the stop flag `cancelled`: the rules tested in
// the order of the run between its chunks (the flag, the errors, the bit
// errors, the last block, the time), the first that holds into `end`.
bool RuleEndsRun(const RunRules& rules, bool cancelled, const RunCounts& run, int64_t limit,
                 long double elapsed, RunEnd& end);

// Whether the error rule of this configuration counts symbol errors (a
// source of symbols rather than of messages).
bool CountsSymbolErrors(const ParameterStore& P);

// What ended a ruled run: a run-time stop (as RunBlockRange gives it), or
// else the last block, a rule or the stop flag.
struct RuledEnd {
    RunStop stop;
    RunEnd end = RunEnd::kBlocks;
};

// Runs blocks first..last on the storage chunk after chunk, testing between
// chunks, in this order, the stop flag of the control, the error rule, the
// bit-error rule, the last block and the time limit. With no error or time rule the blocks run
// as one range (first == 1 with last < first still starts the run, as
// RunBlockRange does). A run-time stop comes back as RunBlockRange gives
// it, with the counts of the chunks before it.
[[nodiscard]] RuledEnd RunBlocksUnderRules(RunState& state, BlockSpan blocks,
                                           const RunRules& rules, const RunControl& control,
                                           RunCounts& counts);
