// Several runs of links on one pool of threads: the points of a sweep.
//
// Each run counts exactly what RunLink counts for it alone, on any number
// of threads, and the results come back in the order of the runs. A run
// whose link does not split takes one thread of the pool for the whole run,
// so that such runs go side by side; a run whose link splits goes chunk by
// chunk when it has rules (the chunks of engine/run_rules.h, its rules
// tested between them), each chunk on an equal share of the threads free
// when it starts, and as one range on every free thread when it has none.
// What a run's models write (LinkWritesWhileRunning) comes back in its
// result (LinkResult::output, a chunked run's chunks put together in block
// order), so such runs go side by side with the others; a run's
// LinkRun::text, when set, is called from a thread of the pool.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/link.h"

struct PoolRun {
    std::shared_ptr<const Link> link;
    // The blocks and rules of the run; its threads, cancel flag and
    // progress are the pool's.
    LinkRun run;
};

struct LinkPool {
    int threads = 1;  // 0: every core the process may use
    // Set by the caller at any time: the running runs end after whole
    // blocks, marked incomplete, and the runs not started come back
    // incomplete with no blocks.
    const std::atomic<bool>* cancel = nullptr;
    // Called on the calling thread with each run's result, in the order of
    // the runs, as soon as the run and every run before it have ended.
    // false ends the pool: the later runs are stopped and not handed back.
    std::function<bool(size_t run, const LinkResult& result)> finished;
    // The blocks done and the word errors so far of a run, a few times a
    // second, from any thread. May be empty.
    std::function<void(size_t run, int64_t blocks_done, int64_t word_errors)> progress;
};

// Runs the runs on the pool until every one has been handed back or
// `finished` said to end; returns when no thread of the pool is left.
void RunLinkPool(const std::vector<PoolRun>& runs, const LinkPool& pool);

// The threads of a pool of `threads` (0: every core the process may use).
int PoolThreads(int threads);
