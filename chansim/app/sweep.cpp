// Running the points of a sweep.
#include "app/sweep.h"

#include <chrono>

#include "engine/checks.h"
#include "app/program_exit.h"
#include "base/model_table.h"

const char* StopReasonName(StopReason reason) {
    switch (reason) {
        case StopReason::kErrors: return "errors";
        case StopReason::kTime: return "time";
        case StopReason::kBlocks: break;
    }
    return "blocks";
}

int64_t SweepChunk(int64_t done, int64_t limit) {
    int64_t chunk = done / 4;
    if (chunk < kSweepChunk) chunk = kSweepChunk;
    if (chunk > limit - done) chunk = limit - done;
    return chunk;
}

int64_t RuleErrors(const SweepPlan& plan, const RunCounts& counts) {
    return plan.symbol_source ? counts.symbol_errors : counts.word_errors;
}

bool CheckSweepCode(ParameterStore& P, std::string& error) {
    // The logarithm of the code checks is taken only of a positive JU.
    if (P.NS < 1 || P.JU < 1 || !CodeDimensionsAccepted(P)) {
        error = "NS = " + std::to_string(P.NS) + " and JU = " + std::to_string(P.JU) +
                " make no code of type V[2] = " + std::to_string(P.V[selector::kCode]);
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
    auto elapsed = [&] {
        return std::chrono::duration<long double>(Clock::now() - start).count();
    };
    point.counts = RunCounts{};
    RunControl control;
    control.threads = plan.rules.threads;
    control.blocks_done = watch.blocks_done;
    control.word_errors_done = watch.word_errors_done;
    control.stop = watch.stop;
    const int64_t limit = P.M;
    for (;;) {
        if (watch.stop != nullptr && watch.stop->load()) {
            point.complete = false;
            break;
        }
        const int64_t done = point.counts.blocks;
        if (plan.rules.stop_errors > 0 && RuleErrors(plan, point.counts) >= plan.rules.stop_errors) {
            point.stopped_by = StopReason::kErrors;
            break;
        }
        if (done >= limit) {
            point.stopped_by = StopReason::kBlocks;
            break;
        }
        if (plan.rules.time_limit > 0.0L && elapsed() >= plan.rules.time_limit) {
            point.stopped_by = StopReason::kTime;
            break;
        }
        // Without an error or time rule nothing is tested between chunks:
        // the point runs as one range (the same counts, one join of the
        // threads).
        const bool rules = plan.rules.stop_errors > 0 || plan.rules.time_limit > 0.0L;
        const int64_t chunk = rules ? SweepChunk(done, limit) : limit - done;
        ExitOnStop(RunBlockRange(P, T, done + 1, done + chunk, control, point.counts));
    }
    point.seconds = elapsed();
}
