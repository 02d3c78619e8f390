#include "engine/link_plan.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The hadamard16 link: given probabilities, Hadamard code of 16, ideal
// modem, coherent window channel with Gaussian noise, correlation decoder.
ParameterStore Hadamard16() {
    ParameterStore P;
    P = ParameterStore{};
    P.NS = 16;
    P.JU = 16;
    P.M = 1000;
    P.IX = 12345;
    P.V[1] = 4;
    for (int i = 1; i <= 16; ++i) P.A[i] = Store6(0.0625L);
    P.V[2] = 4;
    P.V[3] = 1;
    P.V[4] = 1;
    P.V[6] = 1;
    P.V[7] = 1;
    P.A[171] = Store6(1.0L);
    P.A[151] = Store6(0.7L);
    P.V[8] = 5;
    P.V[9] = 1;
    return P;
}

}  // namespace

TEST(LinkPlan, DrawsPerBlockOfTheSplittingLinks) {
    LinkPlan plan;
    ParameterStore P = Hadamard16();
    BuildLinkPlan(P, plan);
    EXPECT_TRUE(plan.splittable) << plan.reason;
    EXPECT_EQ(plan.source_draws, 1u);
    EXPECT_EQ(plan.transmit_draws, 16u * 12);
    EXPECT_EQ(plan.information_bits, 4);
    EXPECT_EQ(SourcePosition(plan, 1), 0u);
    EXPECT_EQ(SourcePosition(plan, 2), 1u);
    EXPECT_EQ(SourcePosition(plan, 3), 1u + 193);

    P.V[1] = 5;  // independent symbols: one draw per symbol, no message bits
    P.V[7] = 4;  // two-branch envelope: four receiver channels
    BuildLinkPlan(P, plan);
    EXPECT_TRUE(plan.splittable) << plan.reason;
    EXPECT_EQ(plan.source_draws, 16u);
    EXPECT_EQ(plan.transmit_draws, 16u * 48);
    EXPECT_EQ(plan.information_bits, -1);

    P.V[7] = 5;  // limiter: A[171] / A[174] + 1 samples of two channels
    P.A[171] = Store6(1.0L);
    P.A[174] = Store6(0.25L);
    BuildLinkPlan(P, plan);
    EXPECT_TRUE(plan.splittable) << plan.reason;
    EXPECT_EQ(plan.transmit_draws, 16u * 5 * 24);
    P.A[174] = Store6(0.0L);  // the channel would stop: the state pass meets it where the run does
    BuildLinkPlan(P, plan);
    EXPECT_TRUE(plan.splittable);
    EXPECT_TRUE(plan.state_pass);

    P = Hadamard16();
    P.A[151] = Store6(0.0L);  // no noise: nothing drawn on the way
    BuildLinkPlan(P, plan);
    EXPECT_TRUE(plan.splittable);
    EXPECT_EQ(plan.transmit_draws, 0u);
}

TEST(LinkPlan, ModelsThatKeepStateStartFromTheStatePassAndWritersSplit) {
    struct Change {
        int index;     // selector index, or -A index for a real parameter
        long double value;
        bool writes;   // writes while running: chunks with records of their own
        bool pass;     // the chunks start from the state pass (else by jump-ahead)
    };
    // A reserved model that draws nothing and carries nothing (fading,
    // detector, decoder, interference), another signal type and the extra
    // statistics leave the chunks to jump-ahead; a reserved source keeps
    // the message before it, and a value outside a list stops the run.
    const Change changes[] = {
        {1, 2, false, true}, {1, 3, false, true}, {1, 6, false, true}, {1, 8, true, true},
        {6, 2, false, true}, {6, 4, true, false},
        {4, 2, false, true}, {4, 3, false, true}, {4, 4, true, false},
        {3, 2, false, true}, {3, 3, false, true}, {3, 4, false, true}, {3, 5, true, true},
        {7, 6, false, true}, {7, 7, false, true}, {7, 8, true, true}, {7, 30, true, true},
        {8, 6, true, false}, {8, 0, true, true},
        {9, 3, true, false}, {10, 1, true, false},
        {-152, 1, false, true}, {-156, 1, false, true}, {-201, 1, false, true},
        {-206, 1, false, true}, {-158, 1, true, false},
    };
    for (const Change& c : changes) {
        ParameterStore P = Hadamard16();
        if (c.index == 3) P.V[8] = 1;  // timing held from symbol 1 splits by jump-ahead (below)
        if (c.index > 0)
            P.V[c.index] = static_cast<int32_t>(c.value);
        else
            P.A[-c.index] = Store6(c.value);
        LinkPlan plan;
        BuildLinkPlan(P, plan);
        EXPECT_TRUE(plan.splittable) << c.index << " = " << c.value;
        EXPECT_EQ(plan.state_pass, c.pass) << c.index << " = " << c.value;
        EXPECT_EQ(plan.writes, c.writes) << c.index << " = " << c.value;
        EXPECT_NE(plan.reason[0], '\0');
    }
    // Probabilities that leave most draws unreached: a message depends on
    // the blocks before it.
    ParameterStore P = Hadamard16();
    for (int i = 1; i <= 16; ++i) P.A[i] = Store6(0.01L);
    LinkPlan plan;
    BuildLinkPlan(P, plan);
    EXPECT_TRUE(plan.state_pass);
    // The state pass skips a channel that carries nothing whole: 16807^12
    // for the Gaussian noise of one symbol in one receiver channel.
    P = Hadamard16();
    P.V[6] = 2;
    BuildLinkPlan(P, plan);
    EXPECT_TRUE(plan.pass_skips_channel);
    EXPECT_EQ(plan.channel_skip, 16807LL * 16807 % 2147483647 * 16807 % 2147483647 * 16807 %
                                         2147483647 * 16807 % 2147483647 * 16807 % 2147483647 *
                                         16807 % 2147483647 * 16807 % 2147483647 * 16807 %
                                         2147483647 * 16807 % 2147483647 * 16807 % 2147483647 *
                                         16807 % 2147483647);
    P.A[156] = Store6(1.0L);  // random pulses: the channel runs in the pass
    BuildLinkPlan(P, plan);
    EXPECT_FALSE(plan.pass_skips_channel);
}

TEST(LinkPlan, WorkedOutWithoutStoppingTheRun) {
    // Probabilities whose sum overflows after the first: the run stops at
    // the first draw beyond 0.9999, the plan does not stop at all.
    ParameterStore P = Hadamard16();
    P.A[1] = Store6(0.9999L);
    P.A[2] = Store6(-1.7e38L);
    P.A[3] = Store6(-1.7e38L);
    LinkPlan plan;
    BuildLinkPlan(P, plan);
    EXPECT_TRUE(plan.splittable) << plan.reason;
    // A limiter step of 0 divides by zero in the channel, not in the plan.
    P = Hadamard16();
    P.V[7] = 5;
    P.A[174] = Store6(0.0L);
    BuildLinkPlan(P, plan);
    EXPECT_TRUE(plan.state_pass);
    EXPECT_FALSE(plan.pass_skips_channel);
}

TEST(LinkPlan, RandomTimingHeldFromTheFirstSymbolSplits) {
    // Decoder 5 takes one offset at the run's first symbol: a Gauss-Markov
    // start (24 draws) for type 2, two of them for types 3 and 4.
    for (const int32_t type : {2, 3, 4}) {
        ParameterStore P = Hadamard16();
        P.V[3] = type;
        LinkPlan plan;
        BuildLinkPlan(P, plan);
        EXPECT_TRUE(plan.splittable) << plan.reason;
        EXPECT_TRUE(plan.offset_from_first_symbol);
        EXPECT_EQ(plan.first_symbol_draws, type == 2 ? 24u : 48u);
        EXPECT_EQ(SourcePosition(plan, 2), 1u);
        EXPECT_EQ(SourcePosition(plan, 3), 1u + 193 + plan.first_symbol_draws);
        P.V[3] = 5;  // a reserved type writes its line at every symbol
        BuildLinkPlan(P, plan);
        EXPECT_TRUE(plan.splittable);
        EXPECT_TRUE(plan.state_pass);
        EXPECT_TRUE(plan.writes);
    }
}
