// A sweep: one configuration run at several values of one parameter, each
// point until a stopping rule holds, its events counted as integers.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/blocks.h"
#include "base/parameters.h"
#include "engine/intervals.h"
#include "engine/link.h"
#include "engine/counts.h"
#include "engine/run_rules.h"
#include "engine/sweep_values.h"

// The stopping rules of every point.
struct SweepRules {
    int64_t stop_errors = 0;       // stop at this many errors (0: no such rule)
    int64_t stop_bit_errors = 0;   // stop at this many information-bit errors (0: no such rule)
    bool early_stop = false;       // end the sweep after the first point with no errors
    int64_t max_blocks = 0;        // stop at this many blocks (0: the configured M)
    long double time_limit = 0.0L; // stop after this many seconds (0: no such rule)
    int threads = 1;               // worker threads of a point
};

enum class StopReason { kErrors, kBlocks, kTime, kBitErrors };
// "errors", "blocks", "time", "bit_errors"
const char* StopReasonName(StopReason reason);

// The block limit of a point with an error rule and no --max-blocks: the
// point runs until its errors (or the time limit), as far as the 32-bit M
// reaches.
inline constexpr int64_t kUnlimitedBlocks = 2147483647;

// What the sweep runs: the parameter, its values as record texts and, for
// an Eb/N0 sweep, the Eb/N0 of every point.
struct SweepPlan {
    std::string config_path;
    std::string param;                 // "A[151]" for an Eb/N0 sweep
    std::string param_name;            // the parameter's name as asked ("window_width"), if any
    std::vector<std::string> values;   // record values, one per point
    bool ebn0 = false;
    std::vector<long double> ebn0_db;  // one per point when ebn0
    bool meaning_known = false;        // DescribeEbN0 succeeded on the checked store
    EbN0Meaning meaning;
    bool symbol_source = false;        // errors counted for the rule are symbol errors
    bool batch_means = false;          // a model carries state across blocks: batch-means intervals
    std::string noise = "sum12";       // the Gaussian draw of the run (run record's name)
    std::vector<std::string> extra_records;  // --set and --seed, as given
    SweepRules rules;
    std::string command_line;              // what was run, for the records
    std::vector<std::string> set_records;  // the --set records of every point
    // M as the configuration and the --set records give it (a sweep of M:
    // each point's value); the rows report it, and the blocks a point may
    // run in `block_limit` when a rule or --max-blocks sets them (a job
    // folder keeps it in its configuration). -1: not known, the points'
    // own M is reported.
    int64_t configured_M = -1;
};

struct SweepPoint {
    std::string value;     // the record value of the point
    ParameterStore store{};  // the point's store after the checks, before the run
    bool has_ebn0 = false;
    long double ebn0_db = 0.0L;
    RunCounts counts;
    StopReason stopped_by = StopReason::kBlocks;
    long double seconds = 0.0L;
    bool complete = true;  // false: a collected point with shards missing
    // The intervals of a point read back from a saved table whose method
    // the counts alone cannot give again (batch means), by CountedRate.
    bool saved_intervals = false;
    RateInterval saved[4];
    std::vector<PlaceholderCount> placeholders;  // the run's placeholder calls
};

// Blocks of the chunk that follows `done` blocks: at least kSweepChunk, and
// a quarter of what has run, so that a rule overshoots by at most a quarter
// (or one first chunk), while a long point meets few of the joins of its
// threads; never beyond `limit`. It depends on nothing but its arguments,
// so a point's result does not depend on the threads.
inline constexpr int64_t kSweepChunk = kRuleChunk;  // the chunks of engine/run_rules.h
int64_t SweepChunk(int64_t done, int64_t limit);

// The events the error rule counts: word errors, or symbol errors for a
// symbol source.
int64_t RuleErrors(const SweepPlan& plan, const RunCounts& counts);

// Whether the point met the targets of its error rules: true when it
// stopped by one, false when blocks or time ended it short of every target,
// and no value (-1) when the sweep has no error rule. A stopped (incomplete)
// point is short too.
int ErrorTargetReached(const SweepPlan& plan, const SweepPoint& point);

// The one-line warning of a point that ended short of its error target,
// or "" when it did not.
std::string ShortPointWarning(const SweepPlan& plan, const SweepPoint& point);

// What a caller watches of a running point; every field optional.
struct SweepWatch {
    std::atomic<int64_t>* blocks_done = nullptr;       // progress of the point
    std::atomic<int64_t>* word_errors_done = nullptr;  // its running word errors
    std::atomic<bool>* stop = nullptr;  // set by Ctrl-C: the point ends after whole blocks
};

// The engine's run of a point: its blocks 1..M (M the point's block limit)
// under the plan's rules, tested between chunks in the order errors, bit
// errors, blocks, time; with no error or time rule, one range.
LinkRun SweepPointRun(const SweepPlan& plan);

// The point's counts, what ended it and its time, from the result of its
// run (a run ended by the stop flag is incomplete).
void TakeSweepResult(const LinkResult& result, SweepPoint& point);

// Runs one point alone on its checked store P (value stored, M set to the
// block limit) with the plan's threads. A run-time stop comes back as the
// value, with the counts before it.
[[nodiscard]] RunStop RunSweepPoint(const ParameterStore& P, const SweepPlan& plan,
                                    SweepPoint& point, const SweepWatch& watch = SweepWatch{});

// The code-dimension checks of a run on P, and their adjustment, without
// the plain run's report and stop: false with a one-line reason (NS, JU
// and the code type) when they fail.
bool CheckSweepCode(ParameterStore& P, std::string& error);

// The store of point i: the configuration as read, the point's value
// stored, the code-dimension checks made, M set to the block limit. false
// with a reason when the value cannot be stored, the code dimensions fail
// (the reason names the configuration and the point) or the limit does not
// fit.
bool PreparePoint(const ParameterStore& base, const SweepPlan& plan, int i, ParameterStore& P,
                  std::string& error);
