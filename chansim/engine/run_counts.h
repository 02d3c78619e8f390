// Integer event counts of a range of blocks, and the three results rebuilt
// from them. A run of M blocks can be cut into ranges that run one after
// the other, on several threads or on several machines: the counts of the
// ranges add up, and the results depend only on the counts.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/blocks.h"
#include "base/parameters.h"
#include "base/stops.h"
#include "engine/counts.h"

struct RunControl {             // read by the workers, written by the caller
    int threads = 1;            // worker threads (1: one thread; 0: every core of the CPU affinity mask)
    std::atomic<int64_t>* blocks_done = nullptr;       // progress (optional), updated a few times a second
    std::atomic<int64_t>* word_errors_done = nullptr;  // running word error count (optional)
    const std::atomic<bool>* stop = nullptr;  // set by the caller (a signal handler, another thread):
                                              // stop soon, counts stay whole blocks
    // Optional, for tests and diagnostics: chunks of a run split with a
    // state pass whose start the pass did not give as the true state (or
    // gave none, the pass having stopped), run again after the others from
    // the end of the chunk before. Added to, never read.
    std::atomic<int64_t>* chunks_redone = nullptr;
    // For tests of that check: the state pass hands chunk number
    // spoil_pass_chunk (0-based in the range; -1: none) a start with the
    // generator one step on, as a pass that missed a model's draw would.
    int64_t spoil_pass_chunk = -1;
};

// The byte boundary on which each worker's record of a split range starts
// (its counts and storage, written at every block): two cache lines, so
// that no two workers write into one line or into a pair of lines that the
// processor fetches together.
inline constexpr size_t kWorkerRecordAlignment = 128;
// The alignment the records have (for the tests).
size_t WorkerRecordAlignment();

// A progress count that the workers add to (RunControl::blocks_done,
// word_errors_done), alone on its lines: a count beside what the workers
// read at every block would make each add send them all to fetch it again.
struct alignas(kWorkerRecordAlignment) ProgressTally {
    std::atomic<int64_t> value{0};
};

// Whether blocks first..last of this configuration can start anywhere (by
// jump-ahead) and run on several threads with the same result; when not,
// `reason` says why in one line.
bool CanSplitRun(const ParameterStore& P, std::string& reason);

// Blocks first..last of a run, 1-based; empty when last < first.
struct BlockSpan {
    int64_t first;
    int64_t last;
};

// Runs blocks first..last (1-based numbers in the configured run of M
// blocks) and adds their events to counts. Splittable configurations start
// the generator at `first` by jump-ahead, or by a state pass from block 1
// where a model carries state (see LinkPlan); the others (models that
// write while the blocks run) allow first == 1, or the block after the
// last one this storage ran (a run continued in chunks), and run on one
// thread. first == 1 starts the run afresh (code
// table, first codeword) even when last < first. A run-time stop comes
// back as the value, with the block where the one-thread run stops (the
// first such block in block order whatever the threads) and the cause
// named as the configuration makes it possible; nothing of a stopped range
// is added to counts. A range the configuration cannot run gives status 2
// and the reason. Status 0: every block ran, or the caller's stop request ended
// the range on a whole block.
[[nodiscard]] RunStop RunBlockRange(ParameterStore& P, TrialStorage& T, BlockSpan blocks,
                                    const RunControl& control, RunCounts& counts);

// Sets B[1]..B[4] to exactly the values that one thread's Real6 additions
// of the weights would give after these counts over the configured M (the
// plain report prints them). With M < 1 nothing was counted and B stays.
void ResultsFromCounts(ParameterStore& P, const RunCounts& counts);
