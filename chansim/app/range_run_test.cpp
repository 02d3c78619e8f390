#include "app/range_run.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The counts a run of blocks from..to makes in these tests: a word error at
// every block divisible by 7, so that a count shows which blocks were run.
RunCounts CountsOf(int64_t from, int64_t to) {
    RunCounts c;
    for (int64_t b = from; b <= to; ++b) {
        ++c.blocks;
        c.symbols += 4;
        if (b % 7 == 0) ++c.word_errors;
    }
    return c;
}

// A stand-in for the link: records the ranges asked, and can raise the
// stop flag inside the n-th run (which then counts `counted_when_stopped`
// blocks, from its start or, split, from its end), refuse a late start or
// stop at a block.
struct FakeLink {
    std::vector<std::pair<int64_t, int64_t>> runs;
    int stop_in_run = -1;  // 0-based run in which the flag goes up
    int64_t counted_when_stopped = 0;
    bool counted_from_the_end = false;  // a split run's whole blocks need not be its first
    bool refuse_late_start = false;
    int64_t fault_at = 0;  // a run-time stop (status 200) at this block
    long double start_cost = 0.0L;  // seconds a start at block b costs, per block before it
    bool flag = false;

    LinkResult Run(int64_t from, int64_t to) {
        runs.emplace_back(from, to);
        LinkResult r;
        if (refuse_late_start && from > 1) {
            r.stop.status = 2;
            r.stop.cause = "blocks from " + std::to_string(from) + " on cannot be run on their own";
            return r;
        }
        if (fault_at >= from && fault_at <= to) {
            r.stop.status = 200;
            r.stop.block = fault_at;
            return r;
        }
        if (static_cast<int>(runs.size()) - 1 == stop_in_run) {
            flag = true;
            r.counts = counted_from_the_end
                           ? CountsOf(to - counted_when_stopped + 1, to)
                           : CountsOf(from, from + counted_when_stopped - 1);
            r.cancelled = true;
            r.seconds = 0.001L;
            return r;
        }
        r.counts = CountsOf(from, to);
        r.complete = true;
        r.seconds = 0.001L * static_cast<long double>(to - from + 1) / kFirstSegmentBlocks +
                    start_cost * static_cast<long double>(from - 1);
        return r;
    }

    RangeSteps Steps() {
        RangeSteps steps;
        steps.run = [this](int64_t from, int64_t to) { return Run(from, to); };
        steps.stopped = [this] { return flag; };
        steps.checkpoint = [](const RangeProgress&) { return true; };
        return steps;
    }
};

RangeProgress Range(int64_t first, int64_t last) {
    RangeProgress p;
    p.first = first;
    p.last = last;
    p.next = first;
    return p;
}

void ExpectCounts(const RunCounts& got, const RunCounts& want) {
    EXPECT_EQ(got.blocks, want.blocks);
    EXPECT_EQ(got.symbols, want.symbols);
    EXPECT_EQ(got.word_errors, want.word_errors);
}

// Each segment is its first block alone (timed: the cost of a start there),
// then the rest of it.
TEST(RangeInSegments, SegmentsCoverTheRangeInOrderAndAddUp) {
    FakeLink link;
    RangeProgress p = Range(11, 1000010);
    const RangeOutcome out = RunRangeInSegments(p, link.Steps());
    EXPECT_EQ(out.end, RangeEnd::kDone);
    ASSERT_GE(link.runs.size(), 6u);
    EXPECT_EQ(link.runs[0], std::make_pair(int64_t{11}, int64_t{11}));
    EXPECT_EQ(link.runs[1], std::make_pair(int64_t{12}, int64_t{11} + kFirstSegmentBlocks - 1));
    int64_t next = 11;
    for (size_t i = 0; i < link.runs.size(); ++i) {
        EXPECT_EQ(link.runs[i].first, next);
        const int64_t blocks = link.runs[i].second - link.runs[i].first + 1;
        if (i % 2 == 0) {
            EXPECT_EQ(blocks, 1) << i;
        }
        // Growing by at most four times from one segment to the next.
        if (i % 2 == 1 && i > 1) {
            EXPECT_LE(blocks, 4 * (link.runs[i - 2].second - link.runs[i - 2].first + 1)) << i;
        }
        next = link.runs[i].second + 1;
    }
    EXPECT_EQ(next, 1000011);
    EXPECT_EQ(p.next, 1000011);
    ExpectCounts(p.counts, CountsOf(11, 1000010));
}

// Where a late start costs time in proportion to the blocks before it, the
// segments grow with the range, so that the starts stay a small share of
// the work: a few segments, not thousands.
TEST(RangeInSegments, CostlyLateStartsMakeLongSegments) {
    FakeLink cheap, costly;
    costly.start_cost = 1e-8L;  // a start at block b: a sixth of the time of b blocks
    RangeProgress a = Range(1, 200000000), b = Range(1, 200000000);
    RangeSteps steps = cheap.Steps(), costly_steps = costly.Steps();
    steps.segment_seconds = costly_steps.segment_seconds = 0.01L;
    RunRangeInSegments(a, steps);
    RunRangeInSegments(b, costly_steps);
    ExpectCounts(b.counts, a.counts);
    EXPECT_GT(cheap.runs.size(), 200u);  // segments of about 0.01 s: 163840 blocks
    EXPECT_LT(costly.runs.size(), 30u);
    long double starts = 0.0L;
    for (const auto& run : costly.runs) starts += 1e-8L * static_cast<long double>(run.first - 1);
    // At most about what two starts at the range's end cost (a run of the
    // whole range in one piece pays one), against the 12.2 s of the blocks.
    EXPECT_LT(starts, 2.0L * 1e-8L * 200000000) << costly.runs.size() << " runs";
}

// The flag up in a later run (the first block of a segment, or the rest of
// it): the progress ends after the last whole run, and whatever the split
// run counted is dropped (its blocks may be any).
TEST(RangeInSegments, StopFlagKeepsOnlyWholeSegments) {
    for (const int stopped_run : {4, 5})
        for (const bool from_the_end : {false, true}) {
            FakeLink link;
            link.stop_in_run = stopped_run;
            link.counted_when_stopped = 1;
            link.counted_from_the_end = from_the_end;
            RangeProgress p = Range(1, 10000000);
            const RangeOutcome out = RunRangeInSegments(p, link.Steps());
            EXPECT_EQ(out.end, RangeEnd::kStopped);
            ASSERT_EQ(link.runs.size(), stopped_run + 1u);
            EXPECT_EQ(p.next, link.runs[stopped_run].first);
            ExpectCounts(p.counts, CountsOf(1, p.next - 1));
        }
}

// A link that does not split runs the rest in one run on one thread: a stop
// leaves the counts of its first blocks, which are kept.
TEST(RangeInSegments, OneRunOfALinkThatDoesNotSplitKeepsItsFirstBlocks) {
    FakeLink link;
    link.stop_in_run = 0;
    link.counted_when_stopped = 1234;
    RangeSteps steps = link.Steps();
    steps.splits = false;
    RangeProgress p = Range(1, 10000000);
    EXPECT_EQ(RunRangeInSegments(p, steps).end, RangeEnd::kStopped);
    ASSERT_EQ(link.runs.size(), 1u);
    EXPECT_EQ(link.runs[0], std::make_pair(int64_t{1}, int64_t{10000000}));
    EXPECT_EQ(p.next, 1235);
    ExpectCounts(p.counts, CountsOf(1, 1234));
}

// Continued from partial counts, the rest adds up to the whole range.
TEST(RangeInSegments, ContinuedRangeAddsUpToTheWholeRange) {
    FakeLink link;
    RangeProgress p = Range(1, 300000);
    p.next = 123457;
    p.counts = CountsOf(1, 123456);
    EXPECT_EQ(RunRangeInSegments(p, link.Steps()).end, RangeEnd::kDone);
    EXPECT_EQ(link.runs.front(), std::make_pair(int64_t{123457}, int64_t{123457}));
    ExpectCounts(p.counts, CountsOf(1, 300000));
}

// The engine refuses to start late: the partial counts are dropped, the
// caller is told why, and the range is counted again from its first block.
TEST(RangeInSegments, LateStartRefusedCountsTheRangeAgainFromItsStart) {
    FakeLink link;
    link.refuse_late_start = true;
    RangeSteps steps = link.Steps();
    steps.splits = false;
    std::vector<std::string> told;
    steps.restarting = [&](const std::string& reason) { told.push_back(reason); };
    RangeProgress p = Range(1, 5000);
    p.next = 2001;
    p.counts = CountsOf(1, 2000);
    p.seconds = 9.0L;
    const RangeOutcome out = RunRangeInSegments(p, steps);
    EXPECT_EQ(out.end, RangeEnd::kDone);
    EXPECT_TRUE(out.restarted);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "blocks from 2001 on cannot be run on their own");
    ASSERT_EQ(link.runs.size(), 2u);
    EXPECT_EQ(link.runs[1], std::make_pair(int64_t{1}, int64_t{5000}));
    ExpectCounts(p.counts, CountsOf(1, 5000));
    EXPECT_LT(p.seconds, 9.0L);
}

// A refusal of the range's own start, and a run-time stop, end the range
// with the engine's stop.
TEST(RangeInSegments, EngineStopsComeBackAsTheOutcome) {
    {
        FakeLink link;
        link.refuse_late_start = true;
        RangeProgress p = Range(7, 5000);
        const RangeOutcome out = RunRangeInSegments(p, link.Steps());
        EXPECT_EQ(out.end, RangeEnd::kRunStop);
        EXPECT_EQ(out.stop.status, 2);
        EXPECT_FALSE(out.restarted);
    }
    {
        FakeLink link;
        link.fault_at = 40000;
        RangeProgress p = Range(1, 100000);
        const RangeOutcome out = RunRangeInSegments(p, link.Steps());
        EXPECT_EQ(out.end, RangeEnd::kRunStop);
        EXPECT_EQ(out.stop.status, 200);
        EXPECT_EQ(out.stop.block, 40000);
    }
}

// With checkpoints due at once, one after every segment but the last (the
// end writes the complete file), each the counts of a prefix.
TEST(RangeInSegments, CheckpointsHoldPrefixesOfTheRange) {
    FakeLink link;
    RangeSteps steps = link.Steps();
    steps.checkpoint_every = 1e-9L;
    std::vector<RangeProgress> saved;
    steps.checkpoint = [&](const RangeProgress& p) {
        saved.push_back(p);
        return saved.size() != 2;  // a failed checkpoint does not end the range
    };
    RangeProgress p = Range(1, 400000);
    const RangeOutcome out = RunRangeInSegments(p, steps);
    EXPECT_EQ(out.end, RangeEnd::kDone);
    ASSERT_EQ(saved.size(), link.runs.size() / 2 - 1);
    EXPECT_EQ(out.checkpoints, static_cast<int64_t>(saved.size()) - 1);
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(saved[i].next, link.runs[2 * i + 1].second + 1);
        ExpectCounts(saved[i].counts, CountsOf(1, saved[i].next - 1));
    }
    // None without the option.
    FakeLink quiet;
    RangeSteps none = quiet.Steps();
    int calls = 0;
    none.checkpoint = [&](const RangeProgress&) { return ++calls > 0; };
    RangeProgress q = Range(1, 400000);
    RunRangeInSegments(q, none);
    EXPECT_EQ(calls, 0);
}

}  // namespace
