#include "engine/run_rules.h"

#include "coding/coding_tables.h"

int64_t RuleChunk(int64_t done, int64_t limit) {
    int64_t chunk = done / 4;
    if (chunk < kRuleChunk) chunk = kRuleChunk;
    if (chunk > limit - done) chunk = limit - done;
    return chunk;
}

bool RuleEndsRun(const RunRules& rules, const RunSoFar& now, RunEnd& end) {
    const RunCounts& run = now.counts;
    const int64_t errors = rules.symbol_errors ? run.symbol_errors : run.word_errors;
    if (now.cancelled)
        end = RunEnd::kCancelled;
    else if (rules.stop_errors > 0 && errors >= rules.stop_errors)
        end = RunEnd::kErrors;
    else if (rules.stop_bit_errors > 0 && run.bit_errors >= rules.stop_bit_errors)
        end = RunEnd::kBitErrors;
    else if (run.blocks >= now.limit)
        end = RunEnd::kBlocks;
    else if (rules.time_limit > 0.0L && now.elapsed >= rules.time_limit)
        end = RunEnd::kTime;
    else
        return false;
    return true;
}

bool CountsSymbolErrors(const ParameterStore& P) {
    return SourceFamily().SymbolSource(P.V[selector::kSource]);
}
