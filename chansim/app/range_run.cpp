#include "app/range_run.h"

#include <algorithm>
#include <chrono>

namespace {

// Segments grow at most fourfold from one to the next (one fast segment
// does not make the next one minutes long), and never past 2^40 blocks.
constexpr long double kMostGrowth = 4.0L;
constexpr long double kMostSegmentBlocks = 1099511627776.0L;

// The blocks of the segment after one of `blocks` that took `seconds`:
// about `target` seconds at the rate measured.
int64_t NextSegment(int64_t blocks, long double seconds, long double target) {
    long double want = seconds > 0.0L ? static_cast<long double>(blocks) / seconds * target
                                      : kMostGrowth * static_cast<long double>(blocks);
    want = std::min({want, kMostGrowth * static_cast<long double>(blocks), kMostSegmentBlocks});
    return std::max(kFirstSegmentBlocks, static_cast<int64_t>(want));
}

}  // namespace

RangeOutcome RunRangeInSegments(RangeProgress& p, const RangeSteps& steps) {
    using Clock = std::chrono::steady_clock;
    RangeOutcome out;
    Clock::time_point last_checkpoint = Clock::now();
    int64_t segment = kFirstSegmentBlocks;
    bool first_run = true;
    while (p.next <= p.last) {
        if (steps.stopped()) {
            out.end = RangeEnd::kStopped;
            return out;
        }
        const int64_t remaining = p.last - p.next + 1;
        const int64_t blocks = steps.splits ? std::min(segment, remaining) : remaining;
        const int64_t to = p.next + blocks - 1;
        const LinkResult r = steps.run(p.next, to);
        if (r.stop) {
            // The engine's verdict on a late start: a range it cannot start
            // at `next` is counted again from its first block.
            if (r.stop.status == 2 && first_run && p.next > p.first) {
                out.restarted = true;
                out.restart_reason = r.stop.cause;
                if (steps.restarting) steps.restarting(r.stop.cause);
                p.next = p.first;
                p.counts = RunCounts{};
                p.seconds = 0.0L;
                first_run = false;
                continue;
            }
            out.end = RangeEnd::kRunStop;
            out.stop = r.stop;
            return out;
        }
        first_run = false;
        if (!r.complete) {
            // Cut short by the stop flag. One thread in block order (a link
            // that does not split) has counted the first blocks of the
            // segment; a split one whole blocks from anywhere in it, which
            // no prefix describes, so they are dropped.
            if (!steps.splits) {
                AddCounts(p.counts, r.counts);
                p.next += r.counts.blocks;
                p.seconds += r.seconds;
            }
            out.end = RangeEnd::kStopped;
            return out;
        }
        AddCounts(p.counts, r.counts);
        p.next = to + 1;
        p.seconds += r.seconds;
        segment = NextSegment(blocks, r.seconds, steps.segment_seconds);
        const Clock::time_point now = Clock::now();
        if (steps.checkpoint_every > 0.0L && p.next <= p.last &&
            std::chrono::duration<long double>(now - last_checkpoint).count() >=
                steps.checkpoint_every) {
            if (steps.checkpoint(p)) ++out.checkpoints;
            last_checkpoint = Clock::now();
        }
    }
    out.end = RangeEnd::kDone;
    return out;
}
