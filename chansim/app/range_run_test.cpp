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
        r.seconds = 0.001L * static_cast<long double>(to - from + 1) / kFirstSegmentBlocks;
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

TEST(RangeInSegments, SegmentsCoverTheRangeInOrderAndAddUp) {
    FakeLink link;
    RangeProgress p = Range(11, 1000010);
    const RangeOutcome out = RunRangeInSegments(p, link.Steps());
    EXPECT_EQ(out.end, RangeEnd::kDone);
    ASSERT_GE(link.runs.size(), 3u);
    EXPECT_EQ(link.runs.front(), std::make_pair(int64_t{11}, int64_t{11} + kFirstSegmentBlocks - 1));
    int64_t next = 11;
    for (size_t i = 0; i < link.runs.size(); ++i) {
        EXPECT_EQ(link.runs[i].first, next);
        const int64_t blocks = link.runs[i].second - link.runs[i].first + 1;
        EXPECT_GE(blocks, i + 1 < link.runs.size() ? kFirstSegmentBlocks : 1);
        // Growing by at most four times from one segment to the next.
        if (i > 0) EXPECT_LE(blocks, 4 * (link.runs[i - 1].second - link.runs[i - 1].first + 1));
        next = link.runs[i].second + 1;
    }
    EXPECT_EQ(next, 1000011);
    EXPECT_EQ(p.next, 1000011);
    ExpectCounts(p.counts, CountsOf(11, 1000010));
}

// The flag up in the third segment: the progress ends after the second, and
// whatever the split segment counted is dropped (its blocks may be any).
TEST(RangeInSegments, StopFlagKeepsOnlyWholeSegments) {
    for (const bool from_the_end : {false, true}) {
        FakeLink link;
        link.stop_in_run = 2;
        link.counted_when_stopped = 100;
        link.counted_from_the_end = from_the_end;
        RangeProgress p = Range(1, 10000000);
        const RangeOutcome out = RunRangeInSegments(p, link.Steps());
        EXPECT_EQ(out.end, RangeEnd::kStopped);
        ASSERT_EQ(link.runs.size(), 3u);
        EXPECT_EQ(p.next, link.runs[2].first);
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
    EXPECT_EQ(link.runs.front().first, 123457);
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
    ASSERT_EQ(saved.size(), link.runs.size() - 1);
    EXPECT_EQ(out.checkpoints, static_cast<int64_t>(saved.size()) - 1);
    for (size_t i = 0; i < saved.size(); ++i) {
        EXPECT_EQ(saved[i].next, link.runs[i].second + 1);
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
