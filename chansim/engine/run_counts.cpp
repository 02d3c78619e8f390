// Block ranges of the run, on one thread or on several, and the results
// rebuilt from integer counts.
//
// A split run cuts its blocks into contiguous chunks that the threads take
// in block order. A chunk that starts at block b > 1 (unless its thread has
// just run block b - 1) rebuilds what the one-thread run would hold there:
// the generator state before the source of block b + 1 (by jump-ahead, the
// link drawing a fixed count per block), the codeword of block b - 1 (whose
// last symbol is the one before block b) and the one of block b (each made
// by the source from its own jump-ahead position), and the timing offset.
// Nothing else of the storage is carried from block to block by the models
// that split (the link plan says which those are).
#include "engine/run_counts.h"

#include <sched.h>

#include <cfenv>
#include <algorithm>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "coding/decoder.h"
#include "random/jump_ahead.h"
#include "random/random.h"
#include "coding/source.h"
#include "coding/weight_sums.h"
#include "engine/link_plan.h"
#include "base/placeholders.h"
#include "engine/stop_causes.h"
#include "base/stops.h"
#include "modem/gauss_ahead.h"
#include "modem/symbol_chain.h"
#include "base/model_table.h"
#include "coding/coding_tables.h"
#include "modem/modem_tables.h"

namespace {

// Shorter ranges do not gain from a thread of their own; no chunk is shorter.
constexpr int64_t kMinBlocksPerThread = 64;
// Progress is published every this many blocks.
constexpr int64_t kProgressStep = 256;

// The start of the run: every block array at zero, the code table and the
// first codeword, the symbol before the first block +1.
void StartRun(ParameterStore& P, TrialStorage& T) {
    std::memset(&T, 0, sizeof T);
    T.Seed = P.IX;
    MakeBlock(1, P, T);
    T.SentWord[P.NS] = 1;
    T.NextBlock = 1;
    T.FirstMessage = T.MessageNumber;
    std::memcpy(T.FirstWord, T.NextWord, sizeof T.FirstWord);
}

// The set bits of x, in the integer unit: the baseline build has no
// population-count instruction, and the library call it makes instead cost
// more than this in the hot loop.
inline int BitCount(uint32_t x) {
    x = x - ((x >> 1) & 0x55555555u);
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0fu;
    return static_cast<int>((x * 0x01010101u) >> 24);
}

// The events of the block just decoded.
void CountBlock(int32_t NS, const TrialStorage& T, int bits, RunCounts& c) {
    // Added without branches: whether a symbol is in error is random.
    int64_t erasures = 0, errors = 0;
    for (int32_t k = 1; k <= NS; ++k) {
        erasures += T.Decided[k] == 0;
        errors += T.Decided[k] != T.SentWord[k];
    }
    c.erasures += erasures;
    c.symbol_errors += errors;
    ++c.blocks;
    c.symbols += NS;
    const int32_t decoded = T.DecodedMessage;
    if (decoded == 0) ++c.refusals;
    if (decoded != T.MessageCopy && decoded != 0) ++c.word_errors;
    if (bits >= 0) {
        c.bits += bits;
        // A refused block delivers no message: its bits are in the refusal
        // count, not in the bit errors.
        if (decoded != 0) {
            const uint32_t mask = (uint32_t{1} << bits) - 1;
            const uint32_t diff = (static_cast<uint32_t>(decoded - 1) ^
                                   static_cast<uint32_t>(T.MessageCopy - 1)) & mask;
            if (diff != 0) c.bit_errors += BitCount(diff);  // most blocks: no bit error
        }
    }
}

// The batch counts: the events counted since `mark` (the counts after the
// last batch boundary or at the start of the blocks) go into the batch of
// block `to`, the last of them.
BatchCell BatchMark(const RunCounts& c) {
    return BatchCell{c.blocks, c.symbol_errors, c.word_errors, c.refusals, c.bit_errors};
}

void CountBatch(RunCounts& c, BatchCell& mark, int64_t to) {
    const BatchCell now = BatchMark(c);
    if (now.blocks == mark.blocks) return;
    AddBatchEvents(c.batches, to,
                   BatchCell{now.blocks - mark.blocks, now.symbol_errors - mark.symbol_errors,
                             now.word_errors - mark.word_errors, now.refusals - mark.refusals,
                             now.bit_errors - mark.bit_errors});
    mark = now;
}

// The chunks of a split range: about 16 a worker, each of at least
// kMinBlocksPerThread blocks and at most 2^16 (a few milliseconds of
// work), the last one cut at the range's end. Both kinds of split range
// (started by jump-ahead, or from the state pass) cut their blocks so.
struct ChunkGrid {
    int64_t first = 0, last = 0, chunk = 0, chunks = 0;

    // About 16 chunks a worker, each of at least kMinBlocksPerThread blocks
    // and at most `longest` (2^16 is a few milliseconds of work). The lines
    // of a link that writes wait in the records of the chunks not yet handed
    // on: such a link cuts at most 8192 blocks, which keeps that memory small.
    void Cut(int64_t from, int64_t to, int threads, bool writes) {
        first = from;
        last = to;
        const int64_t blocks = last - first + 1;
        const int64_t longest = writes ? 8192 : int64_t{1} << 16;
        chunk = blocks / (int64_t{16} * threads);
        chunk = std::max(kMinBlocksPerThread, std::min<int64_t>(chunk, longest));
        chunks = (blocks + chunk - 1) / chunk;
    }
    int64_t ChunkFirst(int64_t c) const { return first + c * chunk; }
    int64_t ChunkLast(int64_t c) const { return std::min(last, first + (c + 1) * chunk - 1); }
};

// What the workers of one split range share. The range is cut into chunks
// that the workers take in block order, so that a slow core holds up no
// more than one chunk; a chunk is started by jump-ahead unless its worker
// has just run the chunk before it.
struct SplitShared : ChunkGrid {
    const RunControl* control = nullptr;
    // Taken once a chunk, on lines of its own: the workers read first_stop
    // at every block.
    alignas(kWorkerRecordAlignment) std::atomic<int64_t> next_chunk{0};
    alignas(kWorkerRecordAlignment) std::atomic<int64_t> first_stop{INT64_MAX};  // lowest block at which a worker stopped
    alignas(kWorkerRecordAlignment) std::atomic<bool> off_position{false};  // a chunk ended away from its jump-ahead state
    // The sine source's phase that each chunk starts from (see PositionAt).
    std::vector<Real6> chunk_phases;
    // A link that writes while its blocks run: the run's record, and one
    // record a chunk, handed on to the run's in block order as the chunks
    // end (see ChunkEnded below; here every chunk that ran whole or stopped
    // is the one-thread run's, its start being found by jump-ahead).
    ModelOutput* run_output = nullptr;
    std::vector<ModelOutput> outputs;
    std::vector<char> ended;  // under emit_lock: 1 whole, 2 stopped or cut short, 3 not run
    std::mutex emit_lock;
    int64_t emitted = 0;
    bool emit_held = false;
    int64_t ahead_limit = 0;  // 0: no limit (see PassShared::ahead_limit)
    std::condition_variable emit_wake;  // `emitted` moved on, or the hand-on is held
};

// Chunk c of a split range has ended (state 1 whole, 2 stopped or cut
// short, 3 not run): the records from the first not handed on go into the
// run's record while they ended whole, a stopped one last.
void SplitChunkEnded(SplitShared& shared, int64_t c, char state) {
    if (shared.run_output == nullptr) return;
    std::lock_guard<std::mutex> hold(shared.emit_lock);
    shared.ended[static_cast<size_t>(c)] = state;
    bool added = false;
    while (!shared.emit_held && shared.emitted < shared.chunks) {
        const char e = shared.ended[static_cast<size_t>(shared.emitted)];
        if (e == 0) break;
        if (e == 3) {
            shared.emit_held = true;
            break;
        }
        ModelOutput& out = shared.outputs[static_cast<size_t>(shared.emitted)];
        AppendModelOutput(*shared.run_output, out);
        std::string().swap(out.text);
        added = true;
        ++shared.emitted;
        if (e == 2) shared.emit_held = true;
    }
    if (added) FlushModelOutput(*shared.run_output);
    shared.emit_wake.notify_all();
}

// One worker and what came of it. Each worker writes its record at every
// block (the counts, the storage's last fields): records that shared a
// cache line, or the pair of lines the processor fetches together, made
// every worker wait on the others' writes and halved the speed of all of
// them. Each record starts on its own 128-byte boundary and fills whole
// such spans.
struct alignas(kWorkerRecordAlignment) Share {
    RunCounts counts;
    RunStop stop;                  // this worker's stop (status 0: none), at stop.block
    bool interrupted = false;      // ended early by the caller's stop request or another's stop
    bool has_tail = false;         // ran the range's last chunk: P and T are the state after it
    ParameterStore P;
    TrialStorage T;
};

// How a run of blocks ended.
enum class BlocksEnd {
    kWhole,    // every block of the range ran
    kEarly,    // at the caller's request, or after another worker's earlier stop
    kStopped,  // a stop, in `stop` (its block in stop.block); that block is not counted
};

// Blocks that write nothing between two tests of the fault flags (and
// copies of the storage as the clean point).
constexpr int64_t kFaultTestStep = 1024;

// The state before a block whose predecessors were all tested free of
// arithmetic faults: where the search for the block of a fault starts.
struct CleanPoint {
    ParameterStore P;
    TrialStorage T;
    int64_t block = 0;
};

// What a run of blocks on one storage is asked: the link's plan, the
// blocks, the caller's control, and for a worker of a split range the
// lowest block at which a worker has stopped (null: none to watch).
struct BlocksAsked {
    const LinkPlan& plan;
    BlockSpan blocks;
    const RunControl& control;
    const std::atomic<int64_t>* first_stop = nullptr;
};

// What a split range is asked: the blocks on `threads` workers.
struct SplitAsked {
    const LinkPlan& plan;
    BlockSpan blocks;
    int threads;
    const RunControl& control;
};

// One block t: the next block's source, the symbol chain, the decoder.
// Inline: it is the body of the hot loop.
[[gnu::always_inline]] inline void RunOneBlock(ParameterStore& P, TrialStorage& T,
                                               const LinkPlan& plan, int64_t block) {
    const int32_t NS = P.NS;
    const int32_t t = static_cast<int32_t>(block);
    const int32_t following = static_cast<int32_t>(static_cast<uint32_t>(block + 1));
    T.SampleCopy = T.SourceSample;
    T.MessageCopy = T.MessageNumber;
    T.PrevSymbol = T.SentWord[NS];
    for (int32_t k = 1; k <= NS; ++k) T.SentWord[k] = T.NextWord[k];
    MakeBlock(following, P, T);
    SendBlock(plan.chain, t, P, T);
    DecodeBlock(t, P, T);
}

// The first block from the clean point to `last` whose end shows a fault
// flag, found by running them again with a test after each; 0 when none
// does. The blocks wrote nothing the first time, so they write nothing now.
int64_t FaultyBlock(CleanPoint& clean, const LinkPlan& plan, int64_t last) {
    ClearArithmeticFaults();
    for (int64_t b = clean.block; b <= last; ++b) {
        RunOneBlock(clean.P, clean.T, plan, b);
        if (ArithmeticFlagsUp()) return b;
    }
    return 0;
}

// The blocks first..last on this storage, from the state before `first`.
//
// The fault flags are tested after every block that wrote or counted
// something (a placeholder, an announcement) and otherwise every
// kFaultTestStep blocks; every text a block writes is a test point of its
// own. When a test finds a flag up after blocks that nothing tested, those
// blocks are run again from the last clean point with a test after each, so
// that the stop is the one of the block where the fault happened, as a test
// after every block would find it; they wrote nothing, so nothing is
// written twice.
BlocksEnd RunBlocks(ParameterStore& P, TrialStorage& T, const BlocksAsked& asked,
                    RunCounts& counts, RunStop& stop) {
    const LinkPlan& plan = asked.plan;
    const int64_t first = asked.blocks.first;
    const int64_t last = asked.blocks.last;
    const RunControl& control = asked.control;
    const std::atomic<int64_t>* first_stop = asked.first_stop;
    const int32_t NS = P.NS;
    const int bits = plan.information_bits;
    // The caller's pointers, read once: the loop then reads no line that
    // the other workers' progress writes could share.
    const std::atomic<bool>* const stop_request = control.stop;
    std::atomic<int64_t>* const blocks_done = control.blocks_done;
    std::atomic<int64_t>* const word_errors_done = control.word_errors_done;
    int64_t published_blocks = counts.blocks;
    int64_t published_errors = counts.word_errors;
    BlocksEnd end = BlocksEnd::kWhole;
    auto clean = std::make_unique<CleanPoint>();
    clean->P = P;
    clean->T = T;
    clean->block = first;
    int64_t clean_block = first;  // clean->block, kept at hand for the loop's test
    ModelOutput* const output = P.A.output;  // the run's or the chunk's record
    int64_t outputs = ModelOutputCount(output);
    // Counted in 64 bits so that M = 2^31 - 1 ends; the block after the
    // last one is numbered as 32-bit arithmetic wraps it.
    int64_t block = first;
    BatchCell batch_mark = BatchMark(counts);
    const int64_t blocks_before = counts.blocks;
    try {
        for (; block <= last; ++block) {
            if (stop_request != nullptr && stop_request->load(std::memory_order_relaxed)) {
                end = BlocksEnd::kEarly;
                break;
            }
            if (first_stop != nullptr && block > first_stop->load(std::memory_order_relaxed)) {
                end = BlocksEnd::kEarly;  // a block before this one stops the run
                break;
            }
            RunOneBlock(P, T, plan, block);
            CountBlock(NS, T, bits, counts);
            if ((block & (counts.batches.size - 1)) == 0) CountBatch(counts, batch_mark, block);
            if (P.V[selector::kExtraStatistics] != 0) Placeholder(P.A.output, "R08CS");
            T.NextBlock = block + 1;
            if (ModelOutputCount(output) != outputs || block + 1 - clean_block >= kFaultTestStep ||
                block == last) {
                StopOnArithmeticFault();
                clean->P = P;
                clean->T = T;
                clean->block = clean_block = block + 1;
                if (ModelOutputCount(output) != outputs) {
                    // The run's own record hands on what the blocks wrote
                    // (a chunk's keeps it for its turn in block order).
                    FlushModelOutput(*output);
                    outputs = ModelOutputCount(output);
                }
            }
            if (blocks_done != nullptr && (block & (kProgressStep - 1)) == 0) {
                blocks_done->fetch_add(counts.blocks - published_blocks, std::memory_order_relaxed);
                published_blocks = counts.blocks;
                if (word_errors_done != nullptr) {
                    word_errors_done->fetch_add(counts.word_errors - published_errors,
                                                std::memory_order_relaxed);
                    published_errors = counts.word_errors;
                }
            }
        }
        if (end == BlocksEnd::kEarly && clean->block < block) {
            --block;  // the last block that ran
            StopOnArithmeticFault();
        }
    } catch (const EngineStop& e) {
        stop = e.stop;
        stop.block = block;
        // A flag that a block before this one raised, which nothing tested,
        // is the stop instead.
        if (clean->block < block && ArithmeticFlagsUp()) {
            const int64_t faulty = FaultyBlock(*clean, plan, block - 1);
            if (faulty != 0) {
                stop = RunStop{};
                stop.status = ArithmeticFault();
                stop.cause = PlainStopReason(stop.status);
                stop.block = faulty;
            }
        }
        T.NextBlock = -1;  // the storage holds a block cut off halfway
        end = BlocksEnd::kStopped;
    }
    // The blocks counted after the last batch boundary (none after a stop,
    // whose range is not counted).
    if (end != BlocksEnd::kStopped)
        CountBatch(counts, batch_mark, first + (counts.blocks - blocks_before) - 1);
    if (blocks_done != nullptr) blocks_done->fetch_add(counts.blocks - published_blocks);
    if (word_errors_done != nullptr) word_errors_done->fetch_add(counts.word_errors - published_errors);
    return end;
}

// The message number of block j (j >= 1) of a given-probabilities source:
// the message its draw reaches, or, when the draw passes every cumulative
// probability, the message of the block before.
int32_t MessageOfBlock(const ParameterStore& P, const TrialStorage& T, const LinkPlan& plan,
                       int64_t j) {
    for (int64_t i = j; i >= 2; --i) {
        int32_t next;
        Real6 u;
        UniformRandom(JumpState(T.Seed, SourcePosition(plan, i)), next, u);
        Real6 cum = Store6(0.0L);
        for (int32_t m = 1; m <= P.JU; ++m) {
            cum = Store6(cum + P.A[m]);
            if (cum >= u) return m;
        }
    }
    return T.FirstMessage;
}

// Puts P and T (T holding the code table and block 1's data) into the state
// of the one-thread run before block b. For the sine source, sine_phase is
// its phase after block b - 2 (after block 1 when b = 2).
void PositionAt(ParameterStore& P, TrialStorage& T, const LinkPlan& plan, int64_t b,
                Real6 sine_phase = Real6{0.0}) {
    const int32_t NS = P.NS;
    if (b == 1) {
        // Before block 1: block 1 produced, the symbol before it +1.
        std::memcpy(T.NextWord, T.FirstWord, sizeof T.NextWord);
        T.MessageNumber = T.FirstMessage;
        T.SentWord[NS] = 1;
        P.IX = JumpState(T.Seed, SourcePosition(plan, 2));
        T.NextBlock = 1;
        return;
    }
    if (plan.sine_phase) T.SourceState[3] = sine_phase;
    if (b == 2) {
        std::memcpy(T.NextWord, T.FirstWord, sizeof T.NextWord);
        T.MessageNumber = T.FirstMessage;
    } else {
        if (P.V[selector::kSource] == 4) T.MessageNumber = MessageOfBlock(P, T, plan, b - 2);
        P.IX = JumpState(T.Seed, SourcePosition(plan, b - 1));
        MakeBlock(static_cast<int32_t>(b - 1), P, T);
    }
    for (int32_t k = 1; k <= NS; ++k) T.SentWord[k] = T.NextWord[k];
    P.IX = JumpState(T.Seed, SourcePosition(plan, b));
    MakeBlock(static_cast<int32_t>(b), P, T);
    P.IX = JumpState(T.Seed, SourcePosition(plan, b + 1));
    // The constant synchronisation model's offset, which symbol 1 set (and
    // every symbol sets again unless the decoder is of type 5). An offset
    // drawn at symbol 1 and held is in T already (see HeldOffset).
    if (P.V[selector::kTiming] == 1) T.S[slot::kHeldOffset] = P.A[entry::kTimingOffset];
    T.NextBlock = b;
}

// A worker: takes chunks in block order and runs them, positioning its
// storage where needed; a stop ends its work and is kept in its record.
void RunShare(Share& share, const LinkPlan& plan, SplitShared& shared) {
    ClearArithmeticFaults();
    for (;;) {
        const int64_t c = shared.next_chunk.fetch_add(1);
        if (c >= shared.chunks) break;
        const int64_t first = shared.ChunkFirst(c);
        const int64_t last = shared.ChunkLast(c);
        // Chunks are taken in block order: every later one lies after a stop too.
        if (first > shared.first_stop.load()) {
            share.interrupted = true;
            SplitChunkEnded(shared, c, 3);
            break;
        }
        if (shared.ahead_limit > 0) {
            std::unique_lock<std::mutex> hold(shared.emit_lock);
            shared.emit_wake.wait(hold, [&] {
                return shared.emit_held || c - shared.emitted < shared.ahead_limit;
            });
        }
        // Positioning makes blocks the chunks before this one have written.
        ModelOutput* const own = share.P.A.output;
        ModelOutput dropped;
        dropped.kept = false;
        share.P.A.output = &dropped;
        BlocksEnd end = BlocksEnd::kWhole;
        if (share.T.NextBlock != first) {
            try {
                PositionAt(share.P, share.T, plan, first,
                           plan.sine_phase ? shared.chunk_phases[c] : Real6{0.0});
                StopOnArithmeticFault();
            } catch (const EngineStop& e) {
                share.stop = e.stop;
                share.stop.block = first;
                end = BlocksEnd::kStopped;
            }
        }
        share.P.A.output = own;
        if (shared.run_output != nullptr) {
            ModelOutput& chunk = shared.outputs[static_cast<size_t>(c)];
            chunk.lines_shown = shared.run_output->lines_shown;
            chunk.errors_shown = shared.run_output->errors_shown;
            chunk.kept = shared.run_output->kept;
            chunk.form = shared.run_output->form;
            share.P.A.output = &chunk;
        }
        if (end == BlocksEnd::kWhole)
            end = RunBlocks(share.P, share.T,
                            {plan, {first, last}, *shared.control, &shared.first_stop},
                            share.counts, share.stop);
        share.P.A.output = own;
        if (end == BlocksEnd::kStopped) {
            int64_t seen = shared.first_stop.load();
            while (share.stop.block < seen &&
                   !shared.first_stop.compare_exchange_weak(seen, share.stop.block)) {
            }
            share.has_tail = false;
            SplitChunkEnded(shared, c, 2);
            break;
        }
        if (end == BlocksEnd::kEarly) {
            // Cut short by the caller (the lines of its blocks go out, none
            // after them) or after an earlier stop (never handed on).
            share.interrupted = true;
            SplitChunkEnded(shared, c, 2);
            break;
        }
        SplitChunkEnded(shared, c, 1);
        if (share.P.IX != JumpState(share.T.Seed, SourcePosition(plan, last + 2)))
            shared.off_position = true;
        share.has_tail = last == shared.last;
    }
    ClearArithmeticFaults();
}

int ThreadsToUse(const RunControl& control, int64_t blocks) {
    int threads = control.threads;
    if (threads <= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        threads = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
        if (threads < 1) threads = 1;
    }
    const int64_t most = blocks / kMinBlocksPerThread;
    if (most < threads) threads = static_cast<int>(most < 1 ? 1 : most);
    return threads;
}

// The timing offset that block 1 finds and holds for the run, into T.S[17]:
// block 1 run again on a copy (its events are not counted).
// A stop of block 1 there is the stop of the run, as in the one-thread run.
RunStop HeldOffset(const ParameterStore& P, TrialStorage& T, const LinkPlan& plan) {
    ParameterStore copy_params = P;
    ModelOutput dropped;  // block 1 wrote what it writes in the run itself
    dropped.kept = false;
    copy_params.A.output = &dropped;
    auto copy = std::make_unique<TrialStorage>(T);
    PositionAt(copy_params, *copy, plan, 1);
    RunControl quiet;
    RunCounts uncounted;
    RunStop stop;
    RunBlocks(copy_params, *copy, {plan, {1, 1}, quiet}, uncounted, stop);
    T.S[slot::kHeldOffset] = copy->S[slot::kHeldOffset];
    return stop;
}

RunStop RangeRefused(int64_t first, const char* reason) {
    RunStop stop;
    stop.status = 2;
    stop.cause = "blocks from " + std::to_string(first) + " on cannot be run on their own: " + reason;
    return stop;
}

// A split range on `threads` workers, then the counts added, the first stop
// in block order reported, and the storage left as the one-thread run
// would leave it after `last`.
RunStop RunSplit(ParameterStore& P, TrialStorage& T, const SplitAsked& asked, RunCounts& counts) {
    const LinkPlan& plan = asked.plan;
    const int64_t first = asked.blocks.first;
    const int64_t last = asked.blocks.last;
    const int threads = asked.threads;
    const RunControl& control = asked.control;
    SplitShared shared;
    shared.control = &control;
    shared.Cut(first, last, threads, plan.writes);
    if (P.A.output != nullptr) {
        shared.run_output = P.A.output;
        shared.outputs.resize(static_cast<size_t>(shared.chunks));
        shared.ended.assign(static_cast<size_t>(shared.chunks), 0);
        if (plan.writes) shared.ahead_limit = std::max(4, 2 * threads);
    }
    if (plan.sine_phase) {
        // One pass over the phase recursion, in block order: the phase after
        // block max(b - 2, 1) for every chunk start b.
        shared.chunk_phases.resize(static_cast<size_t>(shared.chunks));
        Real6 phase = P.A[entry::kSinePhase];
        NextSinePhase(P.A, phase);  // after block 1
        int64_t after = 1;
        for (int64_t c = 0; c < shared.chunks; ++c) {
            const int64_t wanted = std::max<int64_t>(shared.ChunkFirst(c) - 2, 1);
            for (; after < wanted; ++after) NextSinePhase(P.A, phase);
            shared.chunk_phases[static_cast<size_t>(c)] = phase;
        }
    }
    std::vector<std::unique_ptr<Share>> shares;
    for (int i = 0; i < threads; ++i) {
        auto share = std::make_unique<Share>();
        share->P = P;
        share->T = T;  // positioned by jump-ahead unless it takes the chunk at T's next block
        shares.push_back(std::move(share));
    }
    if (threads == 1) {
        RunShare(*shares[0], plan, shared);
    } else {
        std::vector<std::thread> workers;
        size_t started = 0;
        try {
            for (; started < shares.size(); ++started)
                workers.emplace_back(RunShare, std::ref(*shares[started]), std::cref(plan),
                                     std::ref(shared));
        } catch (const std::system_error&) {
            // No more threads to be had: the calling thread works too.
        }
        for (size_t i = started; i < shares.size(); ++i) RunShare(*shares[i], plan, shared);
        for (std::thread& worker : workers) worker.join();
    }
    // The stop of the first block in block order, from what the workers
    // returned.
    const Share* stopped = nullptr;
    for (const auto& share : shares)
        if (share->stop && (stopped == nullptr || share->stop.block < stopped->stop.block))
            stopped = share.get();
    if (stopped != nullptr) {
        T.NextBlock = -1;
        return stopped->stop;
    }
    bool whole = true;
    for (const auto& share : shares) {
        AddCounts(counts, share->counts);
        whole = whole && !share->interrupted;
    }
    if (shared.off_position.load()) {
        RunStop stop;
        stop.status = 70;
        stop.cause =
            "internal fault: the generator after a range of blocks is not where jump-ahead puts it";
        return stop;
    }
    const Share* tail = nullptr;
    for (const auto& share : shares)
        if (share->has_tail) tail = share.get();
    if (whole && tail != nullptr) {
        P.IX = tail->P.IX;
        T = tail->T;
    } else {
        T.NextBlock = -1;  // the blocks after an interrupted range are positioned afresh
    }
    return RunStop{};
}

// ---- Chunks started by the state pass ----
//
// Where a model carries state from block to block (a Gauss-Markov process,
// a lock loop, a Markov chain, the pending remainder of a random pulse, the
// harmonic or pulse-train phase, the differential channel's previous
// symbol and output), a chunk cannot start from the generator position
// alone. A state pass runs the blocks in order on a thread of its own, one
// chunk or more ahead of the workers, and hands every chunk the state the
// one-thread run carries into its first block. It runs the models' own
// code, so every stored value is rounded as in the run, but it forms no
// receiver noise (the models' state-only forms skip its generator steps by
// jump-ahead, see TransmitBlockState), decodes nothing and counts nothing: what the
// models carry does not depend on the noise, save the differential
// channel's last inner output, which the block before a chunk's first
// block, run with its noise, leaves as the run leaves it.
//
// The pass's claim is checked: when chunk k is run, its end state is
// compared with the start the pass gave chunk k + 1. A chunk whose start
// was not the true one (or that had none, the pass having stopped on a
// value that only its missing noise makes) is run again from the true end
// of the chunk before, on the calling thread, and its first result is
// dropped; so a wrong start never reaches a count, and the tests hold that
// none occurs.

// What the one-thread run carries into a block: the generator, the models'
// state, the source, and the words about the block boundary (the symbol
// before the block is the last of the word before, the block's own word is
// made one block ahead). The rest of the storage is made afresh by every
// block (the received values, the decisions, the decoded message) or is
// the same for the whole run (the code table, the seed, block 1's word).
struct CarriedState {
    int32_t IX;
    int32_t MessageNumber;
    Real6 SourceSample;
    ModelState S;
    SourceStateArray SourceState;
    Word SentWord;
    Word NextWord;
};

void TakeCarried(const ParameterStore& P, const TrialStorage& T, CarriedState& c) {
    c.IX = P.IX;
    c.MessageNumber = T.MessageNumber;
    c.SourceSample = T.SourceSample;
    std::memcpy(&c.S, &T.S, sizeof c.S);
    std::memcpy(c.SourceState, T.SourceState, sizeof c.SourceState);
    std::memcpy(c.SentWord, T.SentWord, sizeof c.SentWord);
    std::memcpy(c.NextWord, T.NextWord, sizeof c.NextWord);
}

void PutCarried(const CarriedState& c, ParameterStore& P, TrialStorage& T, int64_t block) {
    P.IX = c.IX;
    T.MessageNumber = c.MessageNumber;
    T.SourceSample = c.SourceSample;
    std::memcpy(&T.S, &c.S, sizeof T.S);
    std::memcpy(T.SourceState, c.SourceState, sizeof T.SourceState);
    std::memcpy(T.SentWord, c.SentWord, sizeof T.SentWord);
    std::memcpy(T.NextWord, c.NextWord, sizeof T.NextWord);
    T.NextBlock = block;
}

// Bit for bit: a stored 0 and -0 differ too.
bool SameCarried(const CarriedState& a, const CarriedState& b) {
    return a.IX == b.IX && a.MessageNumber == b.MessageNumber &&
           std::memcmp(&a.SourceSample, &b.SourceSample, sizeof a.SourceSample) == 0 &&
           std::memcmp(&a.S, &b.S, sizeof a.S) == 0 &&
           std::memcmp(a.SourceState, b.SourceState, sizeof a.SourceState) == 0 &&
           std::memcmp(a.SentWord, b.SentWord, sizeof a.SentWord) == 0 &&
           std::memcmp(a.NextWord, b.NextWord, sizeof a.NextWord) == 0;
}

// One block of the state pass before the chunk that starts at block
// `start`: RunOneBlock without the decoder, and with the models in their
// state-only forms (TransmitBlockState) except in the block just before the
// chunk, which is sent with its noise. Where the channel is skipped whole,
// nothing that the pass runs reads the symbols, so a source whose own state
// is the sine phase (and which draws nothing) or nothing at all (the fixed
// message) only advances that phase, save for the two blocks whose words
// the chunk starts with (the word before its first block and the first
// block's own, each made one block ahead).
// The Gauss-Markov pairs' draws come from `ahead`, formed many at a time.
struct PassPosition {
    int64_t block;
    int64_t start;
};
void PassBlock(ParameterStore& P, TrialStorage& T, const LinkPlan& plan, PassPosition at,
               GaussSumsAhead& ahead) {
    const int64_t block = at.block;
    const int64_t start = at.start;
    const int32_t NS = P.NS;
    const int32_t t = static_cast<int32_t>(block);
    const int32_t following = static_cast<int32_t>(static_cast<uint32_t>(block + 1));
    const bool with_noise = block + 1 == start;
    if (plan.pass_skips_channel && plan.pass_source_phase_only && block + 2 < start) {
        if (P.V[selector::kSource] == 1) NextSinePhase(P.A, T.SourceState[3]);
        TransmitBlockState(t, ModelContext{P.A, P.V, P.IX, T.S},
                           BlockSymbols{T.SentWord, NS, T.PrevSymbol, T.NextWord}, plan.chain,
                           PassSteps{plan.channel_skip, &ahead});
        return;
    }
    T.SampleCopy = T.SourceSample;
    T.MessageCopy = T.MessageNumber;
    T.PrevSymbol = T.SentWord[NS];
    for (int32_t k = 1; k <= NS; ++k) T.SentWord[k] = T.NextWord[k];
    MakeBlock(following, P, T);
    if (with_noise) {
        SendBlock(plan.chain, t, P, T);
        return;
    }
    TransmitBlockState(t, ModelContext{P.A, P.V, P.IX, T.S},
                       BlockSymbols{T.SentWord, NS, T.PrevSymbol, T.NextWord}, plan.chain,
                       PassSteps{plan.pass_skips_channel ? plan.channel_skip : 0, &ahead});
}

// What came of one chunk.
struct ChunkResult {
    BlocksEnd end = BlocksEnd::kWhole;
    bool ran = false;
    bool continued = false;  // its worker went straight on from the chunk before
    RunCounts counts;
    RunStop stop;
    CarriedState end_state;  // after its last block, when it ran whole
    ModelOutput output;      // what its blocks wrote, for its turn in block order
};

// A chunk's own record, with the run's switches (none when the run keeps
// no record).
void StartChunkOutput(const ModelOutput* run, ModelOutput& chunk, ParameterStore& P) {
    chunk = ModelOutput{};
    if (run == nullptr) {
        P.A.output = nullptr;
        return;
    }
    chunk.lines_shown = run->lines_shown;
    chunk.errors_shown = run->errors_shown;
    chunk.kept = run->kept;
    chunk.form = run->form;
    P.A.output = &chunk;
}

// What the state pass and the workers of one range share.
struct PassShared : ChunkGrid {
    const RunControl* control = nullptr;
    const LinkPlan* plan = nullptr;
    // The start of every chunk, from the pass; ready[c]: 0 not yet, 1
    // given, 2 none (the pass stopped or was no longer needed).
    std::vector<CarriedState> starts;
    std::unique_ptr<std::atomic<int>[]> ready;
    std::atomic<int64_t> next_chunk{0};
    std::atomic<int64_t> first_stop{INT64_MAX};
    std::atomic<bool> workers_done{false};
    std::vector<ChunkResult> results;
    // The run's record, and how far the chunks' records have gone into it:
    // as each chunk ends, the chunks from `emitted` on that have ended and
    // are known to have started from the true state go in, in block order,
    // and out to the record's sink, so that a terminal sees the lines as the
    // run goes. A chunk that must be run again, or a stop, holds the rest
    // for the end of the range.
    ModelOutput* run_output = nullptr;
    std::mutex emit_lock;
    int64_t emitted = 0;
    bool emit_held = false;
    // For a link that writes: a worker starts no chunk more than this many
    // chunks past the first not yet handed on, so that the lines kept wait
    // in a few chunks' records, not in the whole run's (0: no limit).
    int64_t ahead_limit = 0;
    std::condition_variable emit_wake;  // `emitted` moved on, or the hand-on is held
    std::vector<char> ended;  // under emit_lock: the chunk's worker is done with it

    bool Cancelled() const {
        return control->stop != nullptr && control->stop->load(std::memory_order_relaxed);
    }
    // A chunk's start is given on its own flag and awaited under one lock
    // and condition. The pass holds the lock only to set a flag, once a
    // chunk, so it is never held up for long. (Waiting on the atomic flag
    // itself, with the library's atomic wait, once left a worker asleep
    // after the pass had given its start: a wakeup lost in that library.)
    std::mutex ready_lock;
    std::condition_variable ready_wake;
    void Give(int64_t c, int state) {
        {
            std::lock_guard<std::mutex> hold(ready_lock);
            ready[c].store(state, std::memory_order_release);
        }
        ready_wake.notify_all();
    }
    int Await(int64_t c) {
        int state = ready[c].load(std::memory_order_acquire);
        if (state != 0) return state;
        std::unique_lock<std::mutex> hold(ready_lock);
        ready_wake.wait(hold, [&] { return ready[c].load(std::memory_order_acquire) != 0; });
        return ready[c].load(std::memory_order_acquire);
    }
};

// Chunk c has ended on its worker: its record and those after it that have
// ended too go into the run's record while each started from the true state.
void ChunkEnded(PassShared& shared, int64_t c) {
    std::lock_guard<std::mutex> hold(shared.emit_lock);
    shared.ended[static_cast<size_t>(c)] = 1;
    if (shared.run_output == nullptr) return;
    bool added = false;
    while (!shared.emit_held && shared.emitted < shared.chunks &&
           shared.ended[static_cast<size_t>(shared.emitted)]) {
        const int64_t k = shared.emitted;
        ChunkResult& r = shared.results[static_cast<size_t>(k)];
        bool valid = r.ran && r.end != BlocksEnd::kEarly;
        if (valid && k > 0 && !r.continued)
            valid = SameCarried(shared.starts[static_cast<size_t>(k)],
                                shared.results[static_cast<size_t>(k - 1)].end_state);
        if (!valid) {
            shared.emit_held = true;
            break;
        }
        AppendModelOutput(*shared.run_output, r.output);
        std::string().swap(r.output.text);  // handed on: its memory goes back
        added = true;
        ++shared.emitted;
        if (r.end == BlocksEnd::kStopped) shared.emit_held = true;
    }
    if (added) FlushModelOutput(*shared.run_output);
    shared.emit_wake.notify_all();
}

// Waits while chunk c lies too far past the chunks handed on (see
// PassShared::ahead_limit); the chunk being waited for is always on a
// worker, or has ended and been found unusable, which lifts the limit.
void AwaitTurn(PassShared& shared, int64_t c) {
    if (shared.ahead_limit <= 0) return;
    std::unique_lock<std::mutex> hold(shared.emit_lock);
    shared.emit_wake.wait(hold, [&] {
        return shared.emit_held || c - shared.emitted < shared.ahead_limit;
    });
}

// The state pass from the state before block `next` (at most the range's
// first block) through the start of the last chunk. It stops early when
// the run is cancelled, when a stop lies before the chunk it is making, or
// when the workers are done.
void RunStatePass(PassShared& shared, ParameterStore& P, TrialStorage& T, int64_t next) {
    ClearArithmeticFaults();
    int64_t c = 0;
    GaussSumsAhead ahead;
    try {
        for (; c < shared.chunks; ++c) {
            const int64_t start = shared.ChunkFirst(c);
            bool needed = true;
            for (; next < start && needed; ++next) {
                if ((next & (kFaultTestStep - 1)) == 0)
                    needed = !shared.workers_done.load() && !shared.Cancelled() &&
                             shared.first_stop.load() >= start;
                if (!needed) break;
                // The pass tests no fault flag: a flag raised where the
                // noise is missing only changes the status of a stop the
                // pass meets, and the pass ignores that status.
                PassBlock(P, T, *shared.plan, {next, start}, ahead);
            }
            if (!needed || shared.workers_done.load()) break;
            CarriedState& given = shared.starts[static_cast<size_t>(c)];
            TakeCarried(P, T, given);
            if (c == shared.control->spoil_pass_chunk) given.IX = JumpState(given.IX, 1);
            shared.Give(c, 1);
        }
    } catch (const EngineStop&) {
        // A value the run may stop on too: the chunks from here on have no
        // start from the pass.
    }
    for (; c < shared.chunks; ++c) shared.Give(c, 2);
    ClearArithmeticFaults();
}

// A worker of a range with a state pass: takes chunks in block order and
// runs them from the pass's start, or straight on from the chunk it ran
// just before.
void RunPassShare(Share& share, PassShared& shared) {
    ClearArithmeticFaults();
    const RunControl& control = *shared.control;
    for (;;) {
        const int64_t c = shared.next_chunk.fetch_add(1);
        if (c >= shared.chunks) break;
        const int64_t first = shared.ChunkFirst(c);
        const int64_t last = shared.ChunkLast(c);
        if (first > shared.first_stop.load() || shared.Cancelled()) {
            ChunkEnded(shared, c);  // not run: what it would write waits for the end
            break;
        }
        ChunkResult& r = shared.results[static_cast<size_t>(c)];
        AwaitTurn(shared, c);
        if (share.T.NextBlock == first) {
            r.continued = true;
        } else {
            if (shared.Await(c) != 1) {
                ChunkEnded(shared, c);
                continue;  // run after the others, from the true state
            }
            PutCarried(shared.starts[static_cast<size_t>(c)], share.P, share.T, first);
        }
        r.ran = true;
        StartChunkOutput(shared.run_output, r.output, share.P);
        r.end = RunBlocks(share.P, share.T,
                          {*shared.plan, {first, last}, control, &shared.first_stop}, r.counts,
                          r.stop);
        if (r.end == BlocksEnd::kStopped) {
            int64_t seen = shared.first_stop.load();
            while (r.stop.block < seen &&
                   !shared.first_stop.compare_exchange_weak(seen, r.stop.block)) {
            }
            ChunkEnded(shared, c);
            break;
        }
        if (r.end == BlocksEnd::kEarly) {
            ChunkEnded(shared, c);
            break;
        }
        TakeCarried(share.P, share.T, r.end_state);
        ChunkEnded(shared, c);
    }
    ClearArithmeticFaults();
}

// A range whose chunks start from the state pass, on `threads` workers
// and the pass's thread; then the chunks checked and added in block order.
RunStop RunPassSplit(ParameterStore& P, TrialStorage& T, const SplitAsked& asked,
                     RunCounts& counts) {
    const LinkPlan& plan = asked.plan;
    const int64_t first = asked.blocks.first;
    const int64_t last = asked.blocks.last;
    const int threads = asked.threads;
    const RunControl& control = asked.control;
    // The pass starts from this storage where it holds the state before a
    // block up to `first`, else from the start of the run.
    auto base = std::make_unique<Share>();
    base->P = P;
    base->T = T;
    // The copies write nothing of their own into the run's record: the pass
    // and a start made afresh run blocks the record has or will have from
    // the chunks; every chunk gets a record of its own.
    ModelOutput* const run_output = P.A.output;
    ModelOutput dropped;
    dropped.kept = false;
    base->P.A.output = &dropped;
    int64_t from = T.NextBlock;
    if (from < 1 || from > first) {
        base->P.IX = T.Seed;
        try {
            StartRun(base->P, base->T);
            StopOnArithmeticFault();
        } catch (const EngineStop& e) {
            RunStop stop = e.stop;
            stop.block = 1;
            T.NextBlock = -1;
            return stop;
        }
        from = 1;
    }
    PassShared shared;
    shared.control = &control;
    shared.plan = &plan;
    shared.Cut(first, last, threads, plan.writes);
    shared.starts.resize(static_cast<size_t>(shared.chunks));
    shared.ready = std::make_unique<std::atomic<int>[]>(static_cast<size_t>(shared.chunks));
    shared.results.resize(static_cast<size_t>(shared.chunks));
    shared.ended.assign(static_cast<size_t>(shared.chunks), 0);
    shared.run_output = run_output;
    if (plan.writes && run_output != nullptr) shared.ahead_limit = std::max(4, 2 * threads);

    std::vector<std::unique_ptr<Share>> shares;
    for (int i = 0; i < threads; ++i) shares.push_back(std::make_unique<Share>(*base));
    auto pass = std::make_unique<Share>(*base);
    std::thread passer;
    try {
        passer = std::thread(RunStatePass, std::ref(shared), std::ref(pass->P), std::ref(pass->T),
                             from);
    } catch (const std::system_error&) {
        RunStatePass(shared, pass->P, pass->T, from);  // no thread for it: the pass first
    }
    {
        std::vector<std::thread> workers;
        size_t started = 0;
        try {
            for (; started < shares.size(); ++started)
                workers.emplace_back(RunPassShare, std::ref(*shares[started]), std::ref(shared));
        } catch (const std::system_error&) {
        }
        for (size_t i = started; i < shares.size(); ++i) RunPassShare(*shares[i], shared);
        for (std::thread& worker : workers) worker.join();
    }
    shared.workers_done = true;
    if (passer.joinable()) passer.join();

    // In block order: a chunk counts when it started from the true state
    // (the end of the chunk before it, as run); any other is run here.
    const bool cancelled = shared.Cancelled();
    RunControl again = control;  // its progress was published once already
    again.blocks_done = nullptr;
    again.word_errors_done = nullptr;
    auto redo = std::make_unique<Share>(*base);
    // What the chunks wrote goes into the run's record in block order, from
    // the first chunk that the workers did not hand on already; a chunk run
    // again here writes into a fresh record of its own, its first one dropped.
    auto take_output = [&](int64_t c, ModelOutput& written) {
        if (run_output == nullptr || c < shared.emitted) return;
        AppendModelOutput(*run_output, written);
        FlushModelOutput(*run_output);
        std::string().swap(written.text);
    };
    ModelOutput redo_output;
    CarriedState truth{};
    bool worker_truth = false;  // truth is the end of a chunk as a worker ran it
    RunCounts range;
    bool whole = true;
    for (int64_t c = 0; c < shared.chunks; ++c) {
        ChunkResult& r = shared.results[static_cast<size_t>(c)];
        const int64_t chunk_first = shared.ChunkFirst(c);
        const bool usable = r.ran && (r.end != BlocksEnd::kEarly || cancelled);
        bool valid = false;
        if (usable) {
            if (c == 0)
                valid = true;  // the storage's own state, or the pass's start of the range
            else if (r.continued)
                valid = worker_truth;
            else
                valid = SameCarried(shared.starts[static_cast<size_t>(c)], truth);
        }
        if (valid) {
            take_output(c, r.output);
            if (r.end == BlocksEnd::kStopped) {
                T.NextBlock = -1;
                return r.stop;
            }
            AddCounts(range, r.counts);
            if (r.end == BlocksEnd::kEarly) {
                whole = false;
                break;
            }
            truth = r.end_state;
            worker_truth = true;
            continue;
        }
        if (cancelled) {
            whole = false;
            break;
        }
        // The true start of this chunk: the end of the one before, or for
        // the first chunk the pass's start, or the blocks before it run in
        // full when the pass gave none.
        if (c == 0) {
            if (from == first) {
                TakeCarried(base->P, base->T, truth);
            } else if (shared.ready[0].load() == 1) {
                truth = shared.starts[0];
            } else {
                redo->P = base->P;  // writing into the dropped record: these blocks are before the range
                redo->T = base->T;
                RunCounts uncounted;
                RunStop stop;
                if (RunBlocks(redo->P, redo->T, {plan, {from, first - 1}, again}, uncounted,
                              stop) != BlocksEnd::kWhole) {
                    T.NextBlock = -1;
                    return stop;  // the run stops before this range (status 0: cancelled)
                }
                TakeCarried(redo->P, redo->T, truth);
            }
        }
        if (control.chunks_redone != nullptr) control.chunks_redone->fetch_add(1);
        PutCarried(truth, redo->P, redo->T, chunk_first);
        StartChunkOutput(run_output, redo_output, redo->P);
        RunCounts chunk_counts;
        RunStop stop;
        const BlocksEnd end = RunBlocks(redo->P, redo->T,
                                        {plan, {chunk_first, shared.ChunkLast(c)}, again},
                                        chunk_counts, stop);
        redo->P.A.output = &dropped;
        take_output(c, redo_output);
        if (end == BlocksEnd::kStopped) {
            T.NextBlock = -1;
            return stop;
        }
        AddCounts(range, chunk_counts);
        if (end == BlocksEnd::kEarly) {
            whole = false;
            break;
        }
        TakeCarried(redo->P, redo->T, truth);
        worker_truth = false;
        // A chunk that no worker ran has not been shown in the progress yet.
        if (!r.ran && control.blocks_done != nullptr)
            control.blocks_done->fetch_add(chunk_counts.blocks);
    }
    AddCounts(counts, range);
    if (whole) {
        PutCarried(truth, P, T, last + 1);
    } else {
        T.NextBlock = -1;  // the blocks after an interrupted range are positioned afresh
    }
    return RunStop{};
}

}  // namespace

size_t WorkerRecordAlignment() { return alignof(Share); }

void AddCounts(RunCounts& a, const RunCounts& b) {
    a.blocks += b.blocks;
    a.symbols += b.symbols;
    a.symbol_errors += b.symbol_errors;
    a.erasures += b.erasures;
    a.word_errors += b.word_errors;
    a.refusals += b.refusals;
    a.bit_errors += b.bit_errors;
    a.bits += b.bits;
    // Within the counts of one run: no cell can pass what the sums above hold.
    (void)AddBatchCounts(a.batches, b.batches);
}

bool CanSplitRun(const ParameterStore& P, std::string& reason) {
    LinkPlan plan;
    BuildLinkPlan(P, plan);
    reason = plan.reason;
    return plan.splittable;
}

namespace {

// RunBlockRange after the plan, with the flags lowered.
RunStop RunRange(ParameterStore& P, TrialStorage& T, const BlocksAsked& asked, RunCounts& counts) {
    const LinkPlan& plan = asked.plan;
    int64_t first = asked.blocks.first;
    const int64_t last = asked.blocks.last;
    const RunControl& control = asked.control;
    if (first == 1 || T.NextBlock == 0) {
        // The start of the run: printed and checked as the one-thread run
        // does it, also before a range that begins further on.
        try {
            StartRun(P, T);
            StopOnArithmeticFault();
        } catch (const EngineStop& e) {
            RunStop stop = e.stop;
            stop.block = 1;
            T.NextBlock = -1;
            return stop;
        }
    }
    if (last < first) return RunStop{};
    RunStop stop;
    // Every plan splits (BuildLinkPlan): its chunks start by jump-ahead or
    // from the state pass.
    if (plan.state_pass) {
        const int threads = ThreadsToUse(control, last - first + 1);
        if (threads == 1 && first == T.NextBlock) {
            RunCounts range;
            if (RunBlocks(P, T, {plan, {first, last}, control}, range, stop) !=
                BlocksEnd::kStopped)
                AddCounts(counts, range);
            return stop;
        }
        return RunPassSplit(P, T, {plan, {first, last}, threads, control}, counts);
    }
    if (plan.offset_from_first_symbol) {
        if (first == 1) {
            // Block 1 finds the offset every later block uses: it runs
            // first, on this thread, and the rest splits.
            RunCounts one;
            const BlocksEnd end = RunBlocks(P, T, {plan, {1, 1}, control}, one, stop);
            if (end == BlocksEnd::kStopped) return stop;
            AddCounts(counts, one);
            if (end == BlocksEnd::kEarly) return stop;
            if (last == 1) return stop;
            first = 2;
        } else {
            stop = HeldOffset(P, T, plan);
            if (stop) return stop;
        }
    }
    try {
        return RunSplit(P, T,
                        {plan, {first, last}, ThreadsToUse(control, last - first + 1), control},
                        counts);
    } catch (const EngineStop& e) {
        // From the sine phases worked out ahead, which stop nowhere.
        stop = e.stop;
        stop.block = first;
        return stop;
    }
}

}  // namespace

RunStop RunBlockRange(ParameterStore& P, TrialStorage& T, BlockSpan blocks,
                      const RunControl& control, RunCounts& counts) {
    const int64_t first = blocks.first;
    const int64_t last = blocks.last;
    LinkPlan plan;
    BuildLinkPlan(P, plan);
    if (first < 1) return RangeRefused(first, "block numbers start at 1");
    // A store that holds no record of the run's own (a caller below the
    // link API) gets one for the range, so that the models count and write
    // into a record as they do in a run; what it holds then goes with it (a
    // caller who wants the text sets its own record in P.A.output).
    ModelOutput range_output;
    const bool own_output = P.A.output == nullptr;
    if (own_output) P.A.output = &range_output;
    ClearArithmeticFaults();
    RunStop stop = RunRange(P, T, {plan, {first, last}, control}, counts);
    ClearArithmeticFaults();
    if (own_output) P.A.output = nullptr;
    // An arithmetic stop names the models and entries of this configuration
    // that make it possible.
    if (stop.status == kDivisionByZero || stop.status == kInvalidOperation)
        stop.cause = StopCauseText(P, stop.status);
    return stop;
}

void ResultsFromCounts(ParameterStore& P, const RunCounts& counts) {
    if (P.M < 1) return;
    // The weights of one block and of one symbol, as the statistics form
    // them at the first block.
    const long double blocks = P.M;
    const long double symbols = P.NS;
    const Real6 block_weight = Store6(1.0L / blocks);
    const Real6 symbol_weight = Store6(block_weight / symbols);
    const Real6 zero = Store6(0.0L);
    P.B[1] = AddWeightTimes(zero, symbol_weight, counts.symbol_errors);
    P.B[2] = AddWeightTimes(zero, symbol_weight, counts.erasures);
    P.B[3] = AddWeightTimes(zero, block_weight, counts.word_errors);
    P.B[4] = AddWeightTimes(zero, block_weight, counts.refusals);
}
