// A block range of --blocks run so that it can be stopped at any moment and
// continued later: the range is run in segments, and the counts of the
// segments finished so far are always those of a prefix first..next-1 of
// the range, which a partial counts file can hold. A segment cut short by
// the stop flag is dropped whole: a split run stopped early has counted
// whole blocks, but not necessarily the first ones of its segment.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/link.h"

// Where a range stands.
struct RangeProgress {
    int64_t first = 1, last = 1;  // the range asked
    int64_t next = 1;             // the first block not counted yet
    RunCounts counts;             // of blocks first..next-1
    long double seconds = 0.0L;   // spent on them, over every run of the range
};

struct RangeSteps {
    // Runs blocks from..to with the stop flag that ends the range; a
    // LinkResult as RunLink gives it.
    std::function<LinkResult(int64_t from, int64_t to)> run;
    // Whether the stop flag is up (SIGTERM, Ctrl-C).
    std::function<bool()> stopped;
    // Writes the checkpoint of the progress; false when it could not (the
    // range goes on: a later checkpoint or the end may be written).
    std::function<bool(const RangeProgress&)> checkpoint;
    // Told, before the range is counted again from its first block, why
    // the link refused to start it at progress.next. May be empty.
    std::function<void(const std::string& reason)> restarting;
    // Whether the link's blocks can start anywhere (by jump-ahead): then
    // the range runs in segments of about segment_seconds each, each begun
    // by its first block alone, timed, so that a link whose late starts are
    // costly gets segments long enough for a start to be a small share of
    // each; else in one run on one thread, whose counts when stopped are
    // those of its first blocks, in order.
    bool splits = true;
    long double checkpoint_every = 0.0L;  // seconds between checkpoints; 0: none
    long double segment_seconds = 1.0L;
};

enum class RangeEnd {
    kDone,     // every block counted
    kStopped,  // the stop flag ended it; progress holds the whole segments before
    kRunStop,  // a run-time stop or a refused range, in `stop`
};

struct RangeOutcome {
    RangeEnd end = RangeEnd::kDone;
    RunStop stop;
    // The link refused to start the range at progress.next (a late start),
    // so it was counted again from its first block; the engine's reason.
    bool restarted = false;
    std::string restart_reason;
    int64_t checkpoints = 0;  // checkpoints written
};

// The blocks of the first segment, and the fewest of any segment: enough to
// keep every thread busy for a moment, few enough that a stop soon after the
// start still leaves counts.
inline constexpr int64_t kFirstSegmentBlocks = 16384;

// Runs progress.next..progress.last, adding to the progress. A stop comes
// back as the outcome: the engine's (its block the first in block order),
// or the stop flag's (the progress then ends after the last whole segment).
RangeOutcome RunRangeInSegments(RangeProgress& progress, const RangeSteps& steps);
