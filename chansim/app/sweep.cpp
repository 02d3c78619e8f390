// Running the points of a sweep.
#include "app/sweep.h"

#include <chrono>

#include "engine/checks.h"
#include "app/program_exit.h"

const char* StopReasonName(StopReason reason) {
    switch (reason) {
        case StopReason::kErrors: return "errors";
        case StopReason::kTime: return "time";
        case StopReason::kBlocks: break;
    }
    return "blocks";
}

int64_t SweepChunk(int64_t done, int64_t limit) { return RuleChunk(done, limit); }

int64_t RuleErrors(const SweepPlan& plan, const RunCounts& counts) {
    return plan.symbol_source ? counts.symbol_errors : counts.word_errors;
}

bool CheckSweepCode(ParameterStore& P, std::string& error) {
    // The logarithm of the code checks is taken only of a positive JU.
    if (P.NS < 1 || P.JU < 1 || !CodeDimensionsAccepted(P)) {
        error = "NS = " + std::to_string(P.NS) + " and JU = " + std::to_string(P.JU) +
                " make no code of type V[2] = " + std::to_string(P.V[2]);
        return false;
    }
    AdjustCodeDimensions(P);
    return true;
}

bool PreparePoint(const ParameterStore& base, const SweepPlan& plan, int i, ParameterStore& P,
                  std::string& error) {
    P = base;
    if (!StoreSweepValue(P, plan.param, plan.values[i], error)) return false;
    if (!CheckSweepCode(P, error)) {
        error = plan.config_path + ": point " + plan.param + " = " + plan.values[i] + ": " + error;
        return false;
    }
    const int64_t limit = plan.rules.max_blocks > 0 ? plan.rules.max_blocks : P.M;
    if (limit < 1) {
        error = "M = " + std::to_string(P.M) + " runs no blocks; give --max-blocks";
        return false;
    }
    if (limit > 2147483647) {
        error = "--max-blocks " + std::to_string(limit) + " does not fit the 32-bit M";
        return false;
    }
    P.M = static_cast<int32_t>(limit);
    return true;
}

void RunSweepPoint(ParameterStore& P, TrialStorage& T, const SweepPlan& plan,
                   SweepPoint& point, const SweepWatch& watch) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    point.counts = RunCounts{};
    RunControl control;
    control.threads = plan.rules.threads;
    control.blocks_done = watch.blocks_done;
    control.word_errors_done = watch.word_errors_done;
    control.stop = watch.stop;
    RunRules rules;
    rules.stop_errors = plan.rules.stop_errors;
    rules.symbol_errors = plan.symbol_source;
    rules.time_limit = plan.rules.time_limit;
    RunEnd end = RunEnd::kBlocks;
    ExitOnStop(RunBlocksUnderRules(P, T, 1, P.M, rules, control, point.counts, end));
    if (end == RunEnd::kCancelled) point.complete = false;
    if (end == RunEnd::kErrors) point.stopped_by = StopReason::kErrors;
    if (end == RunEnd::kBlocks) point.stopped_by = StopReason::kBlocks;
    if (end == RunEnd::kTime) point.stopped_by = StopReason::kTime;
    point.seconds = std::chrono::duration<long double>(Clock::now() - start).count();
}
