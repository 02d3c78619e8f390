#include "coding/block_stages_test.h"
#include "engine/run_counts.h"

#include "base/screen_text.h"
#include "base/placeholders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "coding/decoder.h"
#include "coding/source.h"
#include "coding/statistics.h"
#include "engine/link_plan.h"
#include "modem/symbol_chain.h"

namespace {

ParameterStore Link(int32_t source, int32_t channel, int32_t decoder) {
    ParameterStore P;
    P = ParameterStore{};
    P.NS = 16;
    P.JU = 16;
    P.M = 3000;
    P.IX = 12345;
    P.V[1] = source;
    for (int i = 1; i <= 16; ++i) P.A[i] = Store6(0.0625L);
    if (source == 5) P.A[1] = Store6(0.5L);
    if (source == 7) P.A[1] = Store6(5.0L);
    if (source == 1) {  // the sine: start phase, step per block, quantiser range
        P.A[1] = Store6(0.3L);
        P.A[2] = Store6(0.7L);
        P.A[5] = Store6(2.0L);
        P.A[6] = Store6(0.0L);
    }
    P.V[2] = 4;
    P.V[3] = 1;
    P.V[4] = 1;
    P.V[6] = 1;
    P.V[7] = channel;
    P.A[171] = Store6(channel == 5 ? 0.5L : 1.0L);
    P.A[174] = Store6(0.25L);
    P.A[151] = Store6(0.7L);
    P.V[8] = decoder;
    P.V[9] = 1;
    return P;
}

// The one-thread program's loop with its per-block statistics, kept here
// as the reference for the counts and for B.
void ReferenceRun(ParameterStore& P, TrialStorage& T, int64_t* bit_errors = nullptr) {
    std::memset(&T, 0, sizeof T);
    const int32_t NS = P.NS, JU = P.JU;
    MakeBlock(1, JU, NS, T.CodeTable, P.V, P.A, T.SourceSample, T.MessageNumber, T.NextWord, P.IX,
              T.SourceState);
    T.SentWord[NS] = 1;
    for (int32_t t = 1; t <= P.M; ++t) {
        T.SampleCopy = T.SourceSample;
        T.MessageCopy = T.MessageNumber;
        T.PrevSymbol = T.SentWord[NS];
        for (int32_t k = 1; k <= NS; ++k) T.SentWord[k] = T.NextWord[k];
        MakeBlock(t + 1, JU, NS, T.CodeTable, P.V, P.A, T.SourceSample, T.MessageNumber,
                  T.NextWord, P.IX, T.SourceState);
        TransmitBlock(t, ModelContext{P.A, P.V, P.IX, T.S}, BlockSymbols{T.SentWord, NS, T.PrevSymbol, T.NextWord}, T.Received);
        DecodeBlock(t, P.V, P.A, NS, JU, T.CodeTable, T.DecoderWork, T.Received, T.Reliability,
                    T.Decided, T.DecodedMessage);
        CountErrors(t, P.M, P.V, P.A, NS, T.SampleCopy, T.MessageCopy, T.SentWord, T.Received,
                    T.Decided, T.DecodedMessage, P.B, T.StatWeights);
        // Information bits of 16 messages: the four bits of m - 1, bit by bit.
        if (bit_errors != nullptr && T.DecodedMessage != 0)
            for (int b = 0; b < 4; ++b)
                if ((((T.DecodedMessage - 1) >> b) & 1) != (((T.MessageCopy - 1) >> b) & 1))
                    ++*bit_errors;
    }
}

bool SameCounts(const RunCounts& a, const RunCounts& b) {
    if (a.batches.size != b.batches.size || a.batches.cells.size() != b.batches.cells.size())
        return false;
    for (size_t i = 0; i < a.batches.cells.size(); ++i) {
        const BatchCell& x = a.batches.cells[i];
        const BatchCell& y = b.batches.cells[i];
        if (x.blocks != y.blocks || x.symbol_errors != y.symbol_errors ||
            x.word_errors != y.word_errors || x.refusals != y.refusals ||
            x.bit_errors != y.bit_errors)
            return false;
    }
    return a.blocks == b.blocks && a.symbols == b.symbols && a.symbol_errors == b.symbol_errors &&
           a.erasures == b.erasures && a.word_errors == b.word_errors &&
           a.refusals == b.refusals && a.bit_errors == b.bit_errors && a.bits == b.bits;
}

struct LinkRun {
    ParameterStore P;
    TrialStorage T;
    RunCounts counts;
};

}  // namespace

TEST(RunBlockRange, ThreadsAndShardsGiveTheOneThreadResults) {
    struct Variant {
        int32_t source, channel, decoder;
        int change;  // 0 none, 1 periodic fade, 2 late timing with decoder 5, 3 signal type 2,
                     // 4 messages that a draw can pass (sum 0.9), 5 no noise,
                     // 6, 7, 8 random timing types 2, 3, 4 held from symbol 1 (decoder 5)
    };
    const Variant variants[] = {
        {4, 1, 5, 0}, {4, 1, 1, 0}, {5, 1, 1, 0}, {7, 1, 2, 0}, {4, 2, 3, 0}, {4, 3, 4, 0},
        {5, 4, 1, 0}, {4, 5, 5, 0}, {4, 1, 5, 1}, {4, 1, 5, 2}, {5, 2, 1, 3}, {4, 1, 1, 4},
        {4, 1, 5, 5}, {4, 1, 5, 6}, {5, 1, 5, 7}, {4, 2, 5, 8}, {1, 1, 5, 0}, {1, 3, 5, 6},
    };
    for (const Variant& v : variants) {
        ParameterStore base = Link(v.source, v.channel, v.decoder);
        if (v.change == 1) {
            base.V[6] = 3;
            base.A[161] = Store6(10.0L);
            base.A[162] = Store6(0.3L);
        }
        if (v.change == 2) {
            base.A[131] = Store6(0.2L);
            base.A[171] = Store6(0.5L);
        }
        if (v.change == 3) base.V[9] = 2;
        if (v.change == 4)
            for (int i = 1; i <= 16; ++i) base.A[i] = Store6(0.05625L);
        if (v.change == 5) base.A[151] = Store6(0.0L);
        if (v.change >= 6) {
            base.V[3] = v.change - 4;
            base.A[132] = Store6(0.05L);
            base.A[133] = Store6(0.5L);
            base.A[134] = Store6(0.5L);
            base.A[135] = Store6(1.0L);
            base.A[136] = Store6(1.0L);
            base.A[171] = Store6(0.8L);
        }
        LinkPlan plan;
        BuildLinkPlan(base, plan);
        ASSERT_TRUE(plan.splittable) << plan.reason;
        if (v.channel == 5) base.M = 400;

        auto reference = std::make_unique<LinkRun>();
        reference->P = base;
        int64_t bit_errors = 0;
        ReferenceRun(reference->P, reference->T, &bit_errors);

        for (const int threads : {1, 5}) {
            auto run = std::make_unique<LinkRun>();
            run->P = base;
            RunControl control;
            control.threads = threads;
            EXPECT_FALSE(RunBlockRange(run->P, run->T, {1, base.M}, control, run->counts));
            ResultsFromCounts(run->P, run->counts);
            for (int i = 1; i <= 4; ++i)
                EXPECT_EQ(run->P.B[i].v, reference->P.B[i].v)
                    << "B[" << i << "] threads " << threads << " variant " << v.source << v.channel
                    << v.decoder << v.change;
            EXPECT_EQ(run->counts.blocks, base.M);
            if (v.source != 5) {
                EXPECT_EQ(run->counts.bits, 4 * base.M);
                EXPECT_EQ(run->counts.bit_errors, bit_errors);
            } else {
                EXPECT_EQ(run->counts.bits, 0);  // a symbol source has no message bits
            }
            EXPECT_EQ(run->P.IX, reference->P.IX) << "generator left after the run";
        }

        // Three shards on storages of their own, then a run continued in chunks.
        RunCounts whole;
        {
            auto run = std::make_unique<LinkRun>();
            run->P = base;
            RunControl control;
            EXPECT_FALSE(RunBlockRange(run->P, run->T, {1, base.M}, control, whole));
        }
        const int64_t cuts[] = {0, base.M / 3, base.M / 3 + 1, base.M - 1, base.M};
        RunCounts shards;
        for (int i = 0; i + 1 < 5; ++i) {
            auto run = std::make_unique<LinkRun>();
            run->P = base;
            RunControl control;
            control.threads = 2;
            EXPECT_FALSE(RunBlockRange(run->P, run->T, {cuts[i] + 1, cuts[i + 1]}, control, shards));
        }
        EXPECT_TRUE(SameCounts(shards, whole));
        RunCounts chunks;
        auto run = std::make_unique<LinkRun>();
        run->P = base;
        RunControl control;
        control.threads = 3;
        for (int64_t first = 1; first <= base.M; first += 250)
            EXPECT_FALSE(RunBlockRange(run->P, run->T, {first, std::min<int64_t>(first + 249, base.M)}, control, chunks));
        EXPECT_TRUE(SameCounts(chunks, whole));
    }
}

TEST(RunBlockRange, OneThreadConfigurationsContinueInChunks) {
    ParameterStore base = Link(4, 1, 5);
    base.V[6] = 2;  // Rician fading: random state from block to block
    base.A[161] = Store6(0.5L);
    base.A[162] = Store6(0.9L);
    base.A[163] = Store6(1.0L);
    base.M = 500;
    auto reference = std::make_unique<LinkRun>();
    reference->P = base;
    ReferenceRun(reference->P, reference->T);
    auto run = std::make_unique<LinkRun>();
    run->P = base;
    RunControl control;
    control.threads = 4;
    for (int64_t first = 1; first <= base.M; first += 64)
        EXPECT_FALSE(RunBlockRange(run->P, run->T, {first, std::min<int64_t>(first + 63, base.M)}, control, run->counts));
    ResultsFromCounts(run->P, run->counts);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(run->P.B[i].v, reference->P.B[i].v) << i;
}

// A link that writes while its blocks run starts a range anywhere: its
// counts and its lines are those of the same blocks in the one-thread run,
// and its placeholder calls are counted in the range's own record.
TEST(RunBlockRange, WritingConfigurationRunsALaterRange) {
    ParameterStore base = Link(4, 1, 1);
    base.V[10] = 1;  // extra statistics: a placeholder line every block
    // One thread, blocks 1..99 and then 100..200 on the same storage.
    auto whole = std::make_unique<LinkRun>();
    whole->P = base;
    ModelOutput before, reference;
    RunControl one;
    whole->P.A.output = &before;
    ASSERT_FALSE(RunBlockRange(whole->P, whole->T, {1, 99}, one, whole->counts));
    whole->counts = RunCounts{};
    whole->P.A.output = &reference;
    ASSERT_FALSE(RunBlockRange(whole->P, whole->T, {100, 200}, one, whole->counts));
    // Blocks 100..200 alone, on three threads.
    auto range = std::make_unique<LinkRun>();
    range->P = base;
    ModelOutput written;
    range->P.A.output = &written;
    RunControl three;
    three.threads = 3;
    const RunStop stop = RunBlockRange(range->P, range->T, {100, 200}, three, range->counts);
    EXPECT_FALSE(stop) << stop.cause;
    EXPECT_EQ(range->counts.blocks, 101);
    EXPECT_EQ(range->counts.symbol_errors, whole->counts.symbol_errors);
    EXPECT_EQ(range->counts.word_errors, whole->counts.word_errors);
    EXPECT_EQ(written.text, reference.text);
    ASSERT_EQ(written.placeholders.size(), 1u);
    EXPECT_EQ(written.placeholders[0].name, "R08CS");
    EXPECT_EQ(written.placeholders[0].calls, 101);
}

namespace {

// Links with a model that carries state from block to block, one for every
// such selector value and interference component: their chunks start from
// the state pass.
struct StatefulLink {
    const char* name;
    void (*set)(ParameterStore& P);
};

const StatefulLink kStatefulLinks[] = {
    {"Gauss-Markov source", [](ParameterStore& P) {
         P.V[1] = 2;
         P.A[1] = Store6(0.3L); P.A[2] = Store6(0.5L); P.A[3] = Store6(0.9L);
         P.A[5] = Store6(1.5L); P.A[6] = Store6(-1.5L);
     }},
    {"Rice source", [](ParameterStore& P) {
         P.V[1] = 3;
         P.A[2] = Store6(0.4L); P.A[3] = Store6(0.8L); P.A[4] = Store6(0.5L);
         P.A[5] = Store6(2.0L); P.A[6] = Store6(0.0L);
     }},
    {"Markov symbols", [](ParameterStore& P) {
         P.V[1] = 6;
         P.A[1] = Store6(0.5L); P.A[2] = Store6(0.8L); P.A[3] = Store6(0.3L);
     }},
    {"rare messages", [](ParameterStore& P) {
         for (int i = 1; i <= 16; ++i) P.A[i] = Store6(0.02L);
     }},
    {"Rician fading", [](ParameterStore& P) {
         P.V[6] = 2;
         P.A[161] = Store6(0.5L); P.A[162] = Store6(0.95L); P.A[163] = Store6(0.8L);
     }},
    {"random inversions", [](ParameterStore& P) {
         P.V[4] = 2;
         P.A[141] = Store6(0.02L); P.A[142] = Store6(0.9L); P.A[143] = Store6(0.05L);
     }},
    {"lock detector", [](ParameterStore& P) {
         P.V[6] = 2;
         P.A[161] = Store6(0.3L); P.A[162] = Store6(0.95L); P.A[163] = Store6(0.8L);
         P.V[4] = 3;
         P.A[142] = Store6(0.9L); P.A[143] = Store6(0.1L); P.A[145] = Store6(0.3L);
         P.A[146] = Store6(2.0L); P.A[147] = Store6(3.0L); P.A[148] = Store6(0.1L);
     }},
    {"timing jitter", [](ParameterStore& P) {
         P.V[3] = 2;
         P.A[132] = Store6(0.1L); P.A[133] = Store6(0.9L); P.A[171] = Store6(0.8L);
     }},
    // The sine and fixed sources draw nothing: with the channel skipped the
    // pass makes only the words a chunk starts with and advances the phase
    // alone; the differential channel reads the words, so there it makes
    // every block's.
    {"timing jitter, sine source", [](ParameterStore& P) {
         P.V[1] = 1;
         P.A[1] = Store6(0.3L); P.A[2] = Store6(0.7L); P.A[5] = Store6(2.0L); P.A[6] = Store6(0.0L);
         P.V[3] = 2;
         P.A[132] = Store6(0.1L); P.A[133] = Store6(0.9L); P.A[171] = Store6(0.8L);
     }},
    {"Rician fading, fixed message", [](ParameterStore& P) {
         P.V[1] = 7;
         P.A[1] = Store6(5.0L);
         P.V[6] = 2;
         P.A[161] = Store6(0.5L); P.A[162] = Store6(0.95L); P.A[163] = Store6(0.8L);
     }},
    {"differential coherent, sine source", [](ParameterStore& P) {
         P.V[1] = 1;
         P.A[1] = Store6(0.3L); P.A[2] = Store6(0.7L); P.A[5] = Store6(2.0L); P.A[6] = Store6(0.0L);
         P.V[7] = 6;
     }},
    {"timing reference", [](ParameterStore& P) {
         P.V[3] = 3;
         P.A[132] = Store6(0.1L); P.A[133] = Store6(0.9L); P.A[171] = Store6(0.8L);
     }},
    {"timing lock loop", [](ParameterStore& P) {
         P.V[6] = 2;
         P.A[161] = Store6(0.4L); P.A[162] = Store6(0.9L); P.A[163] = Store6(0.5L);
         P.V[3] = 4;
         P.A[132] = Store6(0.1L); P.A[133] = Store6(0.9L); P.A[134] = Store6(0.5L);
         P.A[135] = Store6(1.0L); P.A[136] = Store6(2.0L); P.A[171] = Store6(0.8L);
     }},
    {"differential coherent", [](ParameterStore& P) { P.V[7] = 6; }},
    {"differential limiter with impulses", [](ParameterStore& P) {
         P.V[7] = 7;
         P.A[171] = Store6(0.75L); P.A[174] = Store6(0.25L);
         P.A[155] = Store6(0.05L); P.A[156] = Store6(2.0L); P.A[157] = Store6(0.5L);
     }},
    {"harmonic interferer", [](ParameterStore& P) {
         P.V[7] = 3;
         P.A[152] = Store6(0.3L); P.A[153] = Store6(0.7L);
     }},
    {"random pulses", [](ParameterStore& P) {
         P.V[7] = 2;
         P.A[155] = Store6(0.05L); P.A[156] = Store6(2.0L); P.A[157] = Store6(0.5L);
     }},
    {"pulse train", [](ParameterStore& P) {
         P.V[7] = 4;
         P.A[201] = Store6(1.5L); P.A[202] = Store6(0.5L); P.A[203] = Store6(0.25L);
         P.A[204] = Store6(4.0L); P.A[205] = Store6(12.0L);
     }},
    {"correlated noise", [](ParameterStore& P) {
         P.V[7] = 5;
         P.A[206] = Store6(0.3L); P.A[207] = Store6(0.2L);
     }},
};

}  // namespace

TEST(RunBlockRange, StatePassChunksAreTheOneThreadRun) {
    for (const StatefulLink& link : kStatefulLinks) {
        for (const bool normal : {false, true}) {
            ParameterStore base = Link(4, 1, 1);
            base.M = 700;  // eleven chunks of 64 blocks on five threads
            link.set(base);
            if (normal) base.A.gaussian = GaussianForm::kNormal;
            LinkPlan plan;
            BuildLinkPlan(base, plan);
            ASSERT_TRUE(plan.splittable) << link.name << ": " << plan.reason;
            ASSERT_TRUE(plan.state_pass) << link.name;
            EXPECT_NE(plan.reason[0], '\0');
            const std::string name = std::string(link.name) + (normal ? " (normal form)" : "");

            auto one = std::make_unique<LinkRun>();
            one->P = base;
            RunControl single;
            ASSERT_FALSE(RunBlockRange(one->P, one->T, {1, base.M}, single, one->counts)) << name;
            ASSERT_EQ(one->counts.blocks, base.M);

            std::atomic<int64_t> redone{0};
            for (const int threads : {2, 5}) {
                auto run = std::make_unique<LinkRun>();
                run->P = base;
                RunControl control;
                control.threads = threads;
                control.chunks_redone = &redone;
                EXPECT_FALSE(RunBlockRange(run->P, run->T, {1, base.M}, control, run->counts));
                EXPECT_TRUE(SameCounts(run->counts, one->counts)) << name << ", " << threads;
                EXPECT_EQ(run->P.IX, one->P.IX) << name << ": generator after the run";
                EXPECT_EQ(std::memcmp(&run->T.S, &one->T.S, sizeof run->T.S), 0) << name;
            }
            // Ranges that start late, each on a storage of its own, and one
            // run continued range after range on one storage.
            const int64_t cuts[] = {0, 1, 130, 131, 450, base.M};
            RunCounts shards;
            for (int i = 0; i + 1 < 6; ++i) {
                auto run = std::make_unique<LinkRun>();
                run->P = base;
                RunControl control;
                control.threads = 1 + i % 3;
                control.chunks_redone = &redone;
                EXPECT_FALSE(
                    RunBlockRange(run->P, run->T, {cuts[i] + 1, cuts[i + 1]}, control, shards));
            }
            EXPECT_TRUE(SameCounts(shards, one->counts)) << name;
            RunCounts continued;
            auto run = std::make_unique<LinkRun>();
            run->P = base;
            RunControl control;
            control.threads = 3;
            control.chunks_redone = &redone;
            for (int64_t first = 1; first <= base.M; first += 250)
                EXPECT_FALSE(RunBlockRange(run->P, run->T, {first, std::min<int64_t>(first + 249, base.M)}, control, continued));
            EXPECT_TRUE(SameCounts(continued, one->counts)) << name;
            // Every chunk started from the state the one-thread run had there.
            EXPECT_EQ(redone.load(), 0) << name;
        }
    }
}

// A start that the pass got wrong never reaches a count: the chunk is run
// again from the true end of the one before, and the chunk after it, whose
// start is right again, counts as it ran.
TEST(RunBlockRange, AWrongStartFromThePassIsRunAgain) {
    int64_t all_redone = 0;
    for (const StatefulLink& link : {kStatefulLinks[4], kStatefulLinks[11]}) {
        ParameterStore base = Link(4, 1, 1);
        base.M = 700;
        link.set(base);
        auto one = std::make_unique<LinkRun>();
        one->P = base;
        RunControl single;
        ASSERT_FALSE(RunBlockRange(one->P, one->T, {1, base.M}, single, one->counts));
        for (const int64_t spoiled : {int64_t{0}, int64_t{3}, int64_t{10}}) {
            for (const int64_t first : {int64_t{1}, int64_t{200}}) {
                // The first chunk of a range that starts late has only the
                // pass's start: nothing ran before it to check it against.
                if (spoiled == 0 && first > 1) continue;
                std::atomic<int64_t> redone{0};
                auto run = std::make_unique<LinkRun>();
                run->P = base;
                RunControl control;
                control.threads = 4;
                control.chunks_redone = &redone;
                control.spoil_pass_chunk = spoiled;
                RunCounts counts;
                if (first > 1) {
                    ASSERT_FALSE(RunBlockRange(run->P, run->T, {1, first - 1}, single, counts));
                }
                run->T.NextBlock = -1;  // the later range passes from block 1
                ASSERT_FALSE(RunBlockRange(run->P, run->T, {first, base.M}, control, counts));
                EXPECT_TRUE(SameCounts(counts, one->counts)) << link.name << ", chunk " << spoiled;
                EXPECT_EQ(run->P.IX, one->P.IX) << link.name;
                // Chunk 0 of a range that starts at block 1 is the storage's
                // own state, and a chunk whose worker went straight on from
                // the chunk before does not take the pass's start either:
                // only the spoiled chunk and the chunks its worker went
                // straight on to from its wrong end (as many as the
                // scheduling gives it, none when another worker took the
                // next one) are run again.
                const int64_t chunks = (base.M - first + 1 + 63) / 64;
                if (spoiled == 0)
                    EXPECT_EQ(redone.load(), 0) << link.name;
                else
                    EXPECT_LE(redone.load(), std::max<int64_t>(chunks - spoiled, 0)) << link.name << ", chunk " << spoiled;
                all_redone += redone.load();
            }
        }
    }
    EXPECT_GT(all_redone, 0);  // the spoiled starts were taken, and run again
}

TEST(RunBlockRange, StatePassStopsAtTheOneThreadBlock) {
    // Rician fading with noise so large that a draw beyond about four
    // deviations overflows the stored sum (205): the one-thread run stops
    // at one block far into the run; the threads and a range that starts
    // late meet the same stop.
    ParameterStore base = Link(4, 1, 1);
    base.M = 6000;
    base.V[6] = 2;
    base.A[161] = Store6(0.5L);
    base.A[162] = Store6(0.95L);
    base.A[163] = Store6(0.8L);
    base.A[151] = Store6(4.2e37L);
    auto one = std::make_unique<LinkRun>();
    one->P = base;
    RunControl single;
    const RunStop expected = RunBlockRange(one->P, one->T, {1, base.M}, single, one->counts);
    ASSERT_TRUE(expected);
    ASSERT_GT(expected.block, 200);
    ASSERT_LT(expected.block, base.M);
    for (const int threads : {2, 5}) {
        std::atomic<int64_t> redone{0};
        auto run = std::make_unique<LinkRun>();
        run->P = base;
        RunControl control;
        control.threads = threads;
        control.chunks_redone = &redone;
        const RunStop stop = RunBlockRange(run->P, run->T, {1, base.M}, control, run->counts);
        EXPECT_EQ(stop.status, expected.status);
        EXPECT_EQ(stop.block, expected.block);
        EXPECT_EQ(stop.cause, expected.cause);
        EXPECT_EQ(run->counts.blocks, 0);  // nothing of a stopped range is counted
        EXPECT_EQ(redone.load(), 0);
    }
    // A range from block 100 on stops where the run does.
    auto late = std::make_unique<LinkRun>();
    late->P = base;
    RunControl control;
    control.threads = 3;
    const RunStop stop = RunBlockRange(late->P, late->T, {100, base.M}, control, late->counts);
    EXPECT_EQ(stop.status, expected.status);
    EXPECT_EQ(stop.block, expected.block);
}

TEST(RunBlockRange, StopRequestEndsOnWholeBlocks) {
    ParameterStore base = Link(4, 1, 5);
    std::atomic<bool> stop{true};
    std::atomic<int64_t> done{0};
    auto run = std::make_unique<LinkRun>();
    run->P = base;
    RunControl control;
    control.threads = 4;
    control.stop = &stop;
    control.blocks_done = &done;
    EXPECT_FALSE(RunBlockRange(run->P, run->T, {1, base.M}, control, run->counts));
    EXPECT_EQ(run->counts.blocks, 0);
    EXPECT_EQ(done.load(), 0);
    // Without the request the progress counter reaches every block.
    stop = false;
    RunCounts counts;
    EXPECT_FALSE(RunBlockRange(run->P, run->T, {1, base.M}, control, counts));
    EXPECT_EQ(done.load(), base.M);
    EXPECT_EQ(counts.symbols, base.M * 16);
}

// Every worker writes its record at every block, and adds to the progress
// counts every few hundred blocks; two records in one cache line (or in the
// pair of lines fetched together), or a count beside the control record
// that every worker reads, slowed every worker of a split run to half
// speed. Each starts on its own 128-byte span and fills whole spans.
TEST(RunBlockRange, WorkerRecordsShareNoCacheLine) {
    EXPECT_GE(WorkerRecordAlignment(), size_t{128});
    EXPECT_EQ(WorkerRecordAlignment() % 128, size_t{0});
    EXPECT_GE(alignof(ProgressTally), size_t{128});
    EXPECT_EQ(sizeof(ProgressTally) % 128, size_t{0});
}

namespace {

// Standard output while `what` runs, with the console's buffer written out.
template <typename F>
std::string ConsoleBytesOf(F what) {
    testing::internal::CaptureStdout();
    what();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

// A range run on a store with no record of the run's own writes nothing on
// the console (the reserved channel's lines go into a record of the
// range's own); with a record, the lines are there and nothing else is.
TEST(RunBlockRange, WritesOnlyIntoTheRunsRecord) {
    ParameterStore base = Link(5, 8, 1);
    base.M = 3;
    auto T = std::make_unique<TrialStorage>();
    RunControl control;
    for (const bool recorded : {false, true}) {
        ParameterStore P = base;
        ModelOutput record;
        if (recorded) P.A.output = &record;
        RunCounts counts;
        const std::string shown = ConsoleBytesOf([&] {
            EXPECT_FALSE(RunBlockRange(P, *T, {1, P.M}, control, counts));
        });
        EXPECT_EQ(shown, "") << recorded;
        EXPECT_EQ(counts.blocks, 3) << recorded;
        if (recorded) {
            ASSERT_EQ(record.placeholders.size(), 1u);
            EXPECT_EQ(record.text.rfind("Procedure R08CZ отсутствует;\n", 0), 0u);
        }
        EXPECT_EQ(P.A.output, recorded ? &record : nullptr);
    }
}
