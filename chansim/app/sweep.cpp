// Running the points of a sweep.
#include "app/console_output.h"
#include "app/sweep.h"

#include "app/console.h"
#include "engine/link.h"
#include "base/model_table.h"

// kBlocks leaves the switch for the last return, so a value outside the enum would read "blocks"
// too.
const char* StopReasonName(StopReason reason) {
    switch (reason) {
        case StopReason::kErrors: return "errors";
        case StopReason::kTime: return "time";
        case StopReason::kBitErrors: return "bit_errors";
        case StopReason::kBlocks: break;
    }
    return "blocks";
}

int64_t SweepChunk(int64_t done, int64_t limit) { return RuleChunk(done, limit); }

int64_t RuleErrors(const SweepPlan& plan, const RunCounts& counts) {
    return plan.symbol_source ? counts.symbol_errors : counts.word_errors;
}

// The rule test comes first, so a cut-short point of a sweep with no error rule gives -1, not 0.
// Compare the result with a number: used as a bool, -1 counts as true.
int ErrorTargetReached(const SweepPlan& plan, const SweepPoint& point) {
    if (plan.rules.stop_errors <= 0 && plan.rules.stop_bit_errors <= 0) return -1;
    if (!point.complete) return 0;
    return point.stopped_by == StopReason::kErrors || point.stopped_by == StopReason::kBitErrors;
}

// Text comes back only for a complete point that missed its target, so at least one error rule is
// set and got is not empty. With stop_errors = 100, a point timed out at 37 word errors reads "...
// stopped by time after 5000 blocks with 37 of the 100 word errors asked".
std::string ShortPointWarning(const SweepPlan& plan, const SweepPoint& point) {
    if (ErrorTargetReached(plan, point) != 0 || !point.complete) return std::string();
    std::string where = point.has_ebn0 ? "Eb/N0 = " + SweepValueText(point.ebn0_db) + " dB"
                                       : plan.param + " = " + point.value;
    std::string got;
    if (plan.rules.stop_errors > 0)
        got += std::to_string(RuleErrors(plan, point.counts)) + " of the " +
               std::to_string(plan.rules.stop_errors) +
               (plan.symbol_source ? " symbol errors" : " word errors");
    if (plan.rules.stop_bit_errors > 0)
        got += (got.empty() ? "" : " and ") + std::to_string(point.counts.bit_errors) +
               " of the " + std::to_string(plan.rules.stop_bit_errors) + " bit errors";
    return "point " + where + " stopped by " + StopReasonName(point.stopped_by) + " after " +
           std::to_string(point.counts.blocks) + " blocks with " + got +
           " asked: its rate is less certain than the others (an open marker in the plot)";
}

bool CheckSweepCode(ParameterStore& P, std::string& error) {
    if (!AcceptCodeDimensions(P)) {
        error = "NS = " + std::to_string(P.NS) + " and JU = " + std::to_string(P.JU) +
                " make no code of type V[2] = " + std::to_string(P.V[selector::kCode]);
        return false;
    }
    return true;
}

// P starts as a full copy of base, so nothing of an earlier point is left in it. The value goes in
// before the code check and before M is read, since the swept parameter may be one they use. After
// false, P may be half prepared and must not be run. i has to be a valid index of plan.values.
bool PreparePoint(const ParameterStore& base, const SweepPlan& plan, int i, ParameterStore& P,
                  std::string& error) {
    P = base;
    if (!StoreSweepValue(P, plan.param, plan.values[i], error)) return false;
    if (!CheckSweepCode(P, error)) {
        error = plan.config_path + ": point " + plan.param + " = " + plan.values[i] + ": " + error;
        return false;
    }
    const bool error_rule = plan.rules.stop_errors > 0 || plan.rules.stop_bit_errors > 0;
    // --max-blocks wins, then an error rule lifts the limit, and M counts last. With M = 1000 and
    // stop_errors = 100 the limit is 2147483647; max_blocks = 5000 makes it 5000; with neither it
    // is 1000.
    const int64_t limit = plan.rules.max_blocks > 0 ? plan.rules.max_blocks
                          : error_rule             ? kUnlimitedBlocks
                                                   : int64_t{P.M};
    if (limit < 1) {
        error = "M = " + std::to_string(P.M) + " runs no blocks; give --max-blocks";
        return false;
    }
    // Tested in 64 bits, before the cast below could change the value.
    if (limit > 2147483647) {
        error = "--max-blocks " + std::to_string(limit) + " does not fit the 32-bit M";
        return false;
    }
    P.M = static_cast<int32_t>(limit);
    return true;
}

LinkRun SweepPointRun(const SweepPlan& plan) {
    LinkRun run;
    run.first = 1;
    // Ends the range at the store's M, which PreparePoint has set to the block limit.
    run.last = LinkRun::kToM;
    run.threads = plan.rules.threads;
    run.stop_errors = plan.rules.stop_errors;
    run.stop_bit_errors = plan.rules.stop_bit_errors;
    run.time_limit = plan.rules.time_limit;
    // A point's placeholders are counted, not shown; a selector message
    // comes back in its result, written when the point is handed back.
    run.placeholder_lines = false;
    run.selector_messages = ConsoleShowsErrors();
    return run;
}

// A cancelled point keeps its stopped_by as it was, so complete has to be looked at first.
// complete is only ever lowered here: pass a fresh point.
void TakeSweepResult(const LinkResult& result, SweepPoint& point) {
    point.counts = result.counts;
    point.seconds = result.seconds;
    point.placeholders = result.output.placeholders;
    switch (result.ended) {
        case RunEnd::kCancelled: point.complete = false; break;
        case RunEnd::kErrors: point.stopped_by = StopReason::kErrors; break;
        case RunEnd::kBitErrors: point.stopped_by = StopReason::kBitErrors; break;
        case RunEnd::kBlocks: point.stopped_by = StopReason::kBlocks; break;
        case RunEnd::kTime: point.stopped_by = StopReason::kTime; break;
    }
}

RunStop RunSweepPoint(const ParameterStore& P, const SweepPlan& plan, SweepPoint& point,
                      const SweepWatch& watch) {
    LinkSource source;
    source.path = plan.config_path;
    const std::shared_ptr<const Link> link = LinkFromStore(source, P);
    LinkRun run = SweepPointRun(plan);
    run.cancel = watch.stop;
    // The counters are atomics, so another thread can read them during the run. The lambda holds
    // watch by reference, which lasts because run ends with this function.
    if (watch.blocks_done != nullptr || watch.word_errors_done != nullptr)
        run.progress = [&watch](int64_t blocks, int64_t errors) {
            if (watch.blocks_done != nullptr) watch.blocks_done->store(blocks);
            if (watch.word_errors_done != nullptr) watch.word_errors_done->store(errors);
        };
    const LinkResult result = RunLink(*link, run);
    ConsoleWriteModelText(result.output.text);
    TakeSweepResult(result, point);
    return result.stop;
}
