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

// Adds the events of b to a, batches too.
void AddCounts(RunCounts& a, const RunCounts& b);

// Whether blocks first..last of this configuration can start anywhere (by
// jump-ahead) and run on several threads with the same result; when not,
// `reason` says why in one line.
bool CanSplitRun(const ParameterStore& P, std::string& reason);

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
[[nodiscard]] RunStop RunBlockRange(ParameterStore& P, TrialStorage& T, int64_t first,
                                    int64_t last, const RunControl& control, RunCounts& counts);

// Sets B[1]..B[4] to exactly the values that one thread's Real6 additions
// of the weights would give after these counts over the configured M (the
// plain report prints them). With M < 1 nothing was counted and B stays.
void ResultsFromCounts(ParameterStore& P, const RunCounts& counts);
