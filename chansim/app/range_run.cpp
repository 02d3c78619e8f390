#include "app/range_run.h"

#include <algorithm>
#include <chrono>

namespace {

// Segments grow at most fourfold from one to the next by their rate (one
// fast segment does not make the next one minutes long), and never past
// 2^40 blocks.
constexpr long double kMostGrowth = 4.0L;
constexpr long double kMostSegmentBlocks = 1099511627776.0L;
// A start at a late block may cost time of its own (positioning the
// generator, the sine phase worked out from block 1): a segment is made
// long enough for that start to be at most about a twentieth of it.
constexpr long double kStartShare = 20.0L;
// A start that takes this long is taken to cost in proportion to the blocks
// before it (as the sine phase does), and later starts are reckoned from it
// instead of timed, but for every fourth segment.
constexpr long double kCostlyStart = 0.01L;
constexpr int kSegmentsBetweenProbes = 4;

// The blocks of the segment after one of `blocks` that took `seconds` of
// which `start` was its start: about `target` seconds at the rate
// measured, and long enough for its own start.
int64_t NextSegment(int64_t blocks, long double seconds, long double start, long double target) {
    // The time of a block alone, with the start taken out (what is left of
    // a segment that was nearly all start is still some time).
    const long double per_block =
        std::max(seconds - start, seconds / kStartShare) / static_cast<long double>(blocks);
    long double want = kMostGrowth * static_cast<long double>(blocks);
    if (per_block > 0.0L) {
        want = std::min(want, target / per_block);
        want = std::max(want, kStartShare * start / per_block);
    }
    want = std::min(want, kMostSegmentBlocks);
    return std::max(kFirstSegmentBlocks, static_cast<int64_t>(want));
}

}  // namespace

RangeOutcome RunRangeInSegments(RangeProgress& p, const RangeSteps& steps) {
    using Clock = std::chrono::steady_clock;
    RangeOutcome out;
    Clock::time_point last_checkpoint = Clock::now();
    int64_t segment = kFirstSegmentBlocks;
    bool first_run = true;
    // A segment of a link that splits starts with its first block run
    // alone: the time it takes is what a start there costs. Once a start is
    // seen to be costly, the starts are reckoned from it for a few segments
    // rather than paid twice.
    bool probe = steps.splits;
    long double start_seconds = 0.0L;
    long double start_per_block = 0.0L;  // 0: starts are timed
    int segments_unprobed = 0;
    while (p.next <= p.last) {
        if (steps.stopped()) {
            out.end = RangeEnd::kStopped;
            return out;
        }
        const int64_t remaining = p.last - p.next + 1;
        int64_t blocks = remaining;
        if (steps.splits && probe) blocks = 1;
        // A short rest is run with the segment before it rather than pay a
        // start of its own.
        if (steps.splits && !probe && remaining - (segment - 1) >= (segment - 1) / 2)
            blocks = segment - 1;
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
        if (steps.splits && probe) {
            start_seconds = r.seconds;
            start_per_block = r.seconds >= kCostlyStart
                                  ? r.seconds / static_cast<long double>(std::max<int64_t>(to - 1, 1))
                                  : 0.0L;
            segments_unprobed = 0;
            probe = false;
            continue;  // the rest of the segment
        }
        if (steps.splits) {
            segment = NextSegment(blocks, r.seconds, start_seconds, steps.segment_seconds);
            ++segments_unprobed;
            probe = start_per_block == 0.0L || segments_unprobed >= kSegmentsBetweenProbes;
            start_seconds = start_per_block * static_cast<long double>(p.next - 1);
        }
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
