/*
 * Runs a span of blocks in chunks that grow with the run and decides between them whether to go
 * on. RunBlocksUnderRules hands the state to RunUnderRules, whose loop asks RuleEndsRun first and
 * then has RunBlockRange count the next RuleChunk blocks. The rules see only this run's own
 * counts, which are added to the caller's totals when it finishes.
 */
#include "engine/run_rules.h"

#include <chrono>

#include "coding/coding_tables.h"

int64_t RuleChunk(int64_t done, int64_t limit) {
    // With kRuleChunk at 16384, the first five chunks have that size; after 81920 blocks the next
    // is 20480.
    int64_t chunk = done / 4;
    if (chunk < kRuleChunk) chunk = kRuleChunk;
    // The cap comes last so that it beats the minimum: a limit of 1000 gives one chunk of 1000.
    if (chunk > limit - done) chunk = limit - done;
    return chunk;
}

bool RuleEndsRun(const RunRules& rules, bool cancelled, const RunCounts& run, int64_t limit,
                 long double elapsed, RunEnd& end) {
    const int64_t errors = rules.symbol_errors ? run.symbol_errors : run.word_errors;
    // The first match wins, so an error target met in the last block reports kErrors, not kBlocks.
    // `end` is left alone when no rule holds.
    if (cancelled)
        end = RunEnd::kCancelled;
    else if (rules.stop_errors > 0 && errors >= rules.stop_errors)
        end = RunEnd::kErrors;
    else if (rules.stop_bit_errors > 0 && run.bit_errors >= rules.stop_bit_errors)
        end = RunEnd::kBitErrors;
    else if (run.blocks >= limit)
        end = RunEnd::kBlocks;
    else if (rules.time_limit > 0.0L && elapsed >= rules.time_limit)
        end = RunEnd::kTime;
    else
        return false;
    return true;
}

bool CountsSymbolErrors(const ParameterStore& P) {
    return SourceFamily().SymbolSource(P.V[selector::kSource]);
}

namespace {

RunStop RunUnderRules(ParameterStore& P, TrialStorage& T, BlockSpan blocks, const RunRules& rules,
                      const RunControl& control, RunCounts& counts, RunEnd& end) {
    const int64_t first = blocks.first;
    const int64_t last = blocks.last;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<long double>(Clock::now() - start).count(); };
    const bool ruled = rules.stop_errors > 0 || rules.stop_bit_errors > 0 || rules.time_limit > 0.0L;
    const int64_t limit = last >= first ? last - first + 1 : 0;
    // An empty span also goes this way, since the loop below would end before calling
    // RunBlockRange at all.
    if (!ruled || limit == 0) {
        if (limit > 0 && control.stop != nullptr && control.stop->load()) {
            end = RunEnd::kCancelled;
            return RunStop{};
        }
        // Nothing is tested between chunks: one range (the same counts, one
        // join of the threads).
        RunCounts range;
        const RunStop stop = RunBlockRange(P, T, {first, last}, control, range);
        if (stop) return stop;
        AddCounts(counts, range);
        end = control.stop != nullptr && control.stop->load() ? RunEnd::kCancelled : RunEnd::kBlocks;
        return stop;
    }
    RunCounts run;
    for (;;) {
        const bool cancelled = control.stop != nullptr && control.stop->load();
        const long double seconds = rules.time_limit > 0.0L ? elapsed() : 0.0L;
        if (RuleEndsRun(rules, cancelled, run, limit, seconds, end)) break;
        // The count doubles as the offset of the next chunk: with first = 1 and 16384 done, it
        // starts at block 16385. This needs RunBlockRange to add to `run`.
        const int64_t done = run.blocks;
        const RunStop stop = RunBlockRange(
            P, T, {first + done, first + done + RuleChunk(done, limit) - 1}, control, run);
        if (stop) {
            AddCounts(counts, run);
            return stop;
        }
    }
    AddCounts(counts, run);
    return RunStop{};
}

}  // namespace

RuledEnd RunBlocksUnderRules(RunState& state, BlockSpan blocks, const RunRules& rules,
                             const RunControl& control, RunCounts& counts) {
    // After a run-time stop `end` still holds its default kBlocks, so look at `stop` first.
    RuledEnd ended;
    ended.stop = RunUnderRules(state.params, state.trials, blocks, rules, control, counts, ended.end);
    return ended;
}
