/*
 * Checks the message sources by running MessageSource for one message or symbol, or MakeBlock for
 * a whole word, and comparing the outcome with constants or with the same rule worked out in the
 * test. Tests with random draws advance a second generator state from the same seed; when both
 * states agree, the source has taken the expected number of draws. A Fixture keeps the parameters,
 * the word and the source state between calls, so sources with memory have to be run block after
 * block from block 1. Calls that stop the program are judged by their exit status and, for an
 * unknown type, by the printed line.
 */
#include "coding/block_stages_test.h"
#include "coding/source.h"

#include <gtest/gtest.h>

#include "base/stop_status_test.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/console_capture_test.h"
#include "random/random.h"
#include "base/stops.h"

namespace {

// Rounds a literal as the program stores it, so that exact comparisons see the same rounding on
// both sides.
Real6 R(long double x) { return Store6(x); }

// Zeroed block storage and parameters for one source.
struct Fixture {
    Selectors V{};
    // Each test overwrites the entries its source reads; the others keep what RecordedParams
    // gives.
    RealParams A = console_test::RecordedParams();
    CodeTableArray table{};
    Real6 sample{};
    int32_t message = 0;
    // Input as well as output for type 6: the last symbol of the block before decides the first
    // one of the next.
    Word next{};
    int32_t IX = 0;
    // As the tests below read it, entries 1 and 2 hold the process components and entry 3 the sine
    // phase.
    SourceStateArray state{};
    Fixture(int32_t source, int32_t code, int32_t seed) {
        V[1] = source;
        V[2] = code;
        IX = seed;
    }
    // Passes the same members on every call, so successive calls continue one stream of draws and
    // symbols.
    void Make(int32_t t, int32_t JU, int32_t NS) {
        MakeBlock(t, JU, NS, table, V, A, sample, message, next, IX, state);
    }
};

// The generator state after k draws from ix, the drawn values being dropped. It works on a copy,
// so the caller's state stays put.
int32_t Advance(int32_t ix, int k) {
    for (int i = 0; i < k; ++i) {
        Real6 u;
        UniformRandom(ix, ix, u);
    }
    return ix;
}

// Moves the caller's state on by one, so repeated calls give the successive draws the source
// should have used.
Real6 Draw(int32_t& ix) {
    Real6 u;
    UniformRandom(ix, ix, u);
    return u;
}

}  // namespace

// With A[1] = 0 the phase of block n is n quarter turns, whose sines are 1, 0, -1, 0. The range
// 0..2 turns these into samples 2, 1, 0, 1, and its three levels 0, 1, 2 into messages 3, 2, 1, 2.
TEST(MessageSource, SineWaveQuarterTurns) {
    Fixture f(1, 1, 77);
    f.A[1] = R(0.0L);
    f.A[2] = R(1.57079632679489661923L);
    f.A[5] = R(2.0L);
    f.A[6] = R(0.0L);
    const int32_t messages[] = {3, 2, 1, 2};
    const long double samples[] = {2.0L, 1.0L, 0.0L, 1.0L};
    for (int32_t n = 1; n <= 4; ++n) {
        // An impossible number, so a call that leaves the message unwritten fails the comparison.
        f.message = -9;
        MessageSource(n, SourceContext{f.V, 3, f.A, f.IX, f.sample, f.state}, f.message);
        EXPECT_EQ(f.message, messages[n - 1]) << n;
        // The stored step is only close to a quarter turn, hence the tolerance. The levels lie 1
        // apart, so an error this small cannot change the message.
        EXPECT_NEAR(f.sample, samples[n - 1], 1e-10L) << n;
    }
    EXPECT_EQ(f.IX, 77);  // draws nothing
}

TEST(MessageSource, SinePhaseStartsAtFirstStepAndKeepsTheSignOfItsTurn) {
    const long double kTwoPi = 6.28318530717958647692L;
    Fixture f(1, 1, 1);
    f.A[1] = R(1.0L);
    f.A[2] = R(0.5L);
    f.A[5] = R(2.0L);
    f.A[6] = R(0.0L);
    MessageSource(1, SourceContext{f.V, 5, f.A, f.IX, f.sample, f.state}, f.message);
    EXPECT_EQ(f.state[3].v, 1.5L);  // A[1] + A[2], not A[1]
    EXPECT_EQ(f.sample.v, Store6(sinl(1.5L) + 1.0L).v);
    MessageSource(2, SourceContext{f.V, 5, f.A, f.IX, f.sample, f.state}, f.message);
    // 1.5 + 0.5 is still below a full turn, so the phase must come out unreduced and exact.
    EXPECT_EQ(f.state[3].v, 2.0L);

    // A negative phase stays negative after the reduction.
    f.A[1] = R(0.0L);
    // -7 plus one turn is about -0.717. Reducing into 0..2 pi instead would give about 5.566,
    // which the sign check below would catch.
    f.A[2] = R(-7.0L);
    // Block number 1 starts again from A[1] + A[2], so the phase 2.0 left by the calls above has
    // no influence.
    MessageSource(1, SourceContext{f.V, 5, f.A, f.IX, f.sample, f.state}, f.message);
    EXPECT_EQ(f.state[3].v, Store6(-7.0L + kTwoPi).v);
    EXPECT_LT(f.state[3].v, 0.0L);
    // A phase past a full turn is brought back into it.
    f.A[2] = R(7.0L);
    MessageSource(1, SourceContext{f.V, 5, f.A, f.IX, f.sample, f.state}, f.message);
    EXPECT_EQ(f.state[3].v, Store6(7.0L - kTwoPi).v);
}

// Five levels from -1 to 1 stand 0.5 apart. The sample -0.75 lies halfway between -1 and -0.5 and
// goes up to message 2, so ties go towards the higher level, not away from zero. Quantize also
// clips the sample to the range but does not move it onto the level: 0.2499 stays as it is.
TEST(Quantize, NearestLevelWithClipping) {
    const struct {
        long double sample;
        int32_t message;
        long double clipped;
    } cases[] = {
        {0.25L, 4, 0.25L},   // halfway between 0 and 0.5 goes up
        {0.2499L, 3, 0.2499L},
        {7.0L, 5, 1.0L},
        {-3.0L, 1, -1.0L},
        {1.0L, 5, 1.0L},
        {-1.0L, 1, -1.0L},
        {-0.75L, 2, -0.75L},
    };
    for (const auto& c : cases) {
        Real6 sample = R(c.sample);
        int32_t message = 0;
        Quantize(sample, 5, R(1.0L), R(-1.0L), message);
        EXPECT_EQ(message, c.message) << c.sample;
        EXPECT_EQ(sample.v, R(c.clipped).v) << c.sample;
    }
}

// Different ends leave 2/0, which stops with status 200; equal ends leave 0/0, an invalid
// operation with status 207. SourceStopCauses makes the same distinction.
TEST(QuantizeDeathTest, OneLevelDividesByZero) {
    EXPECT_EQ(stop_test::StopStatusOf([&] {
            Real6 sample = Store6(0.5L);
            int32_t message = 0;
            Quantize(sample, 1, Store6(1.0L), Store6(-1.0L), message);
        }),
                  200);
    EXPECT_EQ(stop_test::StopStatusOf([&] {
            Real6 sample = Store6(0.5L);
            int32_t message = 0;
            Quantize(sample, 1, Store6(1.0L), Store6(1.0L), message);
        }),
                  207);
}

TEST(MessageSource, CorrelatedProcesses) {
    // Type 2: the Gauss-Markov state plus the mean, quantised.
    Fixture f(2, 1, 4242);
    f.A[1] = R(0.5L);
    f.A[2] = R(1.0L);
    f.A[3] = R(0.9L);
    f.A[5] = R(2.0L);
    f.A[6] = R(-1.0L);
    int32_t ix = 4242;
    // The reference process has its own value and generator state, and both must keep step with
    // the source's.
    Real6 x = R(0.0L);
    for (int32_t n = 1; n <= 5; ++n) {
        MessageSource(n, SourceContext{f.V, 4, f.A, f.IX, f.sample, f.state}, f.message);
        GaussMarkov({GaussianForm::kSum12, R(1.0L), R(0.9L)}, ix, x, n);
        // The state holds the process without its mean; A[1] is added only to the sample, as in
        // the line that forms the wanted value.
        EXPECT_EQ(f.state[1].v, x.v) << n;
        EXPECT_EQ(f.IX, ix) << n;
        Real6 want = Store6(x + 0.5L);
        int32_t message;
        Quantize(want, 4, R(2.0L), R(-1.0L), message);
        EXPECT_EQ(f.sample.v, want.v) << n;
        EXPECT_EQ(f.message, message) << n;
    }
    // Each Gaussian number takes twelve uniform draws. The first block needs two of them, the four
    // later ones one each: 24 + 48 = 72 draws.
    EXPECT_EQ(f.IX, Advance(4242, 24 + 4 * 12));

    // Type 3: the Rician envelope, in-phase state drawn before quadrature.
    Fixture g(3, 1, 99);
    g.A[2] = R(0.7L);
    g.A[3] = R(0.5L);
    g.A[4] = R(1.5L);
    g.A[5] = R(3.0L);
    g.A[6] = R(0.0L);
    ix = 99;
    Real6 x1 = R(0.0L), x2 = R(0.0L), env;
    for (int32_t n = 1; n <= 3; ++n) {
        MessageSource(n, SourceContext{g.V, 4, g.A, g.IX, g.sample, g.state}, g.message);
        env = RiceMarkov({GaussianForm::kSum12, R(0.7L), R(0.5L)}, R(1.5L), ix, {x1, x2}, n);
        int32_t message;
        // Quantize clips env in place, so the sample is compared with the clipped envelope.
        // GaussMarkov's check above relies on the same effect.
        Quantize(env, 4, R(3.0L), R(0.0L), message);
        // Comparing the two components separately catches a swapped drawing order, which the
        // envelope alone need not show.
        EXPECT_EQ(g.state[1].v, x1.v);
        EXPECT_EQ(g.state[2].v, x2.v);
        EXPECT_EQ(g.sample.v, env.v);
        EXPECT_EQ(g.message, message);
    }
    // Two components double the count of type 2: 48 draws in the first block and 24 in each of the
    // other two.
    EXPECT_EQ(g.IX, Advance(99, 48 + 2 * 24));
}

TEST(MessageSource, GivenProbabilities) {
    Fixture f(4, 1, 1);
    f.A[1] = R(0.5L);
    f.A[2] = R(0.5L);
    int32_t ix = 1;
    int seen[3] = {0, 0, 0};
    for (int32_t n = 1; n <= 200; ++n) {
        MessageSource(n, SourceContext{f.V, 2, f.A, f.IX, f.sample, f.state}, f.message);
        const Real6 u = Draw(ix);
        // The running sum is compared inclusively, so a draw equal to 0.5 still belongs to message
        // 1.
        EXPECT_EQ(f.message, u <= 0.5L ? 1 : 2) << n;
        EXPECT_EQ(f.IX, ix);
        ++seen[f.message];
    }
    // About 100 of each are expected with a deviation near 7, so 60 is a loose bound. The seed is
    // fixed, so the counts are the same on every run.
    EXPECT_GT(seen[1], 60);
    EXPECT_GT(seen[2], 60);

    // Probabilities that the draw does not reach keep the previous number,
    // even when they sum to 1: the draw can exceed 1.
    f.A[1] = R(0.25L);
    f.A[2] = R(0.25L);
    f.IX = 1;  // u = 7.8E-06
    MessageSource(1, SourceContext{f.V, 2, f.A, f.IX, f.sample, f.state}, f.message);
    EXPECT_EQ(f.message, 1);
    f.IX = 282475249;  // u = 0.7556
    // With two messages 5 cannot be chosen, so finding it afterwards shows that the old number was
    // kept: the sums stop at 0.5, below the draw.
    f.message = 5;
    MessageSource(2, SourceContext{f.V, 2, f.A, f.IX, f.sample, f.state}, f.message);
    EXPECT_EQ(f.message, 5);
    f.A[1] = R(0.5L);
    f.A[2] = R(0.5L);
    f.IX = 739806647;  // u = 1.0000000263
    f.message = 7;
    MessageSource(3, SourceContext{f.V, 2, f.A, f.IX, f.sample, f.state}, f.message);
    EXPECT_EQ(f.message, 7);
}

TEST(MakeBlock, UnreachedProbabilitiesSendTheClampedRow) {
    Fixture f(4, 1, 739806647);  // first draw above 1
    f.A[1] = R(0.5L);
    f.A[2] = R(0.5L);
    f.message = 0;
    f.Make(1, 2, 1);
    // The source leaves the 0 unchanged, and MakeBlock then raises it to 1, the lowest row, whose
    // single symbol is -1.
    EXPECT_EQ(f.message, 1);
    EXPECT_EQ(f.next[1], -1);
}

TEST(MessageSource, IndependentSymbols) {
    const struct {
        // The value 2 lies above every draw, which 1 would not, as draws can slightly exceed 1; 0
        // lies below every draw from this seed.
        long double p;
        int32_t always;  // 0: depends on the draw
    } cases[] = {{2.0L, 1}, {0.0L, -1}, {0.5L, 0}};
    for (const auto& c : cases) {
        Fixture f(5, 1, 12345);
        f.A[1] = R(c.p);
        int32_t ix = 12345;
        for (int32_t n = 1; n <= 100; ++n) {
            int32_t out = 0;
            MessageSource(n, SourceContext{f.V, 0, f.A, f.IX, f.sample, f.state}, out);
            const Real6 u = Draw(ix);
            const int32_t want = c.always != 0 ? c.always : (c.p >= u ? 1 : -1);
            ASSERT_EQ(out, want) << c.p << " " << n;
        }
        // The state moves by one draw per symbol even where the probability already fixes the
        // outcome.
        EXPECT_EQ(f.IX, ix);
    }
}

TEST(MakeBlock, MarkovSymbolsFollowThePrecedingSymbolOfTheStream) {
    // First symbol -1 (A[1] = 0), a -1 always changes (A[3] = 2), a +1 never
    // stays (A[2] = 0): the stream alternates across the block boundaries.
    Fixture f(6, 1, 5);
    f.A[1] = R(0.0L);
    f.A[2] = R(0.0L);
    f.A[3] = R(2.0L);
    // An odd length makes the block boundary matter: the blocks must read -1 +1 -1, then +1 -1 +1.
    // With an even length each block would begin with -1, and a chain wrongly restarted at every
    // block would pass.
    const int32_t NS = 3;
    int32_t want = -1;
    for (int32_t t = 1; t <= 4; ++t) {
        f.Make(t, 1, NS);
        for (int32_t k = 1; k <= NS; ++k) {
            EXPECT_EQ(f.next[k], want) << t << " " << k;
            want = -want;
        }
    }
    EXPECT_EQ(f.IX, Advance(5, 4 * NS));

    // A general chain, against a direct simulation of the rule.
    Fixture g(6, 1, 31337);
    g.A[1] = R(0.5L);
    g.A[2] = R(0.8L);
    g.A[3] = R(0.3L);
    int32_t ix = 31337;
    // 0 marks that no symbol came before, which keeps the first one from counting as a change.
    int32_t prev = 0;
    int changes = 0;
    for (int32_t t = 1; t <= 50; ++t) {
        g.Make(t, 1, 4);
        for (int32_t k = 1; k <= 4; ++k) {
            const Real6 u = Draw(ix);
            int32_t s;
            // Equality with the draw counts as +1 only after a +1; for the first symbol and after
            // a -1 the probability must exceed the draw.
            if (t == 1 && k == 1) s = 0.5L > u ? 1 : -1;
            else if (prev == 1) s = 0.8L >= u ? 1 : -1;
            else s = 0.3L > u ? 1 : -1;
            ASSERT_EQ(g.next[k], s) << t << " " << k;
            if (prev != 0 && s != prev) ++changes;
            prev = s;
        }
    }
    // Keeps the comparison from passing on a nearly constant stream. In the long run 60 of 100
    // symbols are +1 and about 24 of 100 differ from their predecessor, so some 48 changes are
    // expected here.
    EXPECT_GT(changes, 10);
    EXPECT_EQ(g.message, 0);  // symbol sources write no message number
    // Symbol sources need no code table, so its first row must still be zero.
    for (int32_t j = 1; j <= 52; ++j) EXPECT_EQ(g.table[1][j], 0);
}

TEST(MakeBlock, SymbolNumbersOfVeryLongRunsCountOnIn32Bits) {
    // The symbol number (t - 1) * NS + k counts on in 32 bits as the
    // symbol chain's does: at block 2^28 + 1 of 16 symbols it comes round
    // to 1 again, and after the largest block count the block numbered
    // -2^31 is produced as well; neither may overflow.
    struct {
        int32_t t;
        int32_t first;  // the first symbol: -1 by the rule of symbol 1, +1 on the chain
    } cases[] = {{268435457, -1}, {268435458, 1}, {2147483647, 1}, {INT32_MIN, 1}};
    // For t = 268435457 the number is 2^28 * 16 + 1 = 2^32 + 1, which wraps to 1; the next block
    // starts at 17. The last two cases wrap to -31 and -15, so they follow the chain.
    for (const auto& c : cases) {
        Fixture f(6, 1, 5);
        f.A[1] = R(0.0L);  // symbol 1 of the run is -1
        f.A[2] = R(2.0L);  // +1 stays +1
        f.A[3] = R(2.0L);  // -1 becomes +1
        // With a +1 before it the chain can only give +1, so a -1 in first place shows that the
        // rule of symbol 1 was used.
        f.next[16] = 1;    // last symbol of the block before
        f.Make(c.t, 1, 16);
        EXPECT_EQ(f.next[1], c.first) << c.t;
        for (int32_t k = 2; k <= 16; ++k) EXPECT_EQ(f.next[k], 1) << c.t << " " << k;
        EXPECT_EQ(f.IX, Advance(5, 16));
    }
}

TEST(MakeBlock, FixedMessage) {
    const struct {
        long double a1;
        // Halves round to the even number, 2.5 to 2 and 3.5 to 4, and the result is then held
        // within 1..JU, here 1..4.
        int32_t row;
    } cases[] = {{3.0L, 3}, {2.5L, 2}, {3.5L, 4}, {0.0L, 1}, {-5.0L, 1}, {99.0L, 4}};
    for (const auto& c : cases) {
        Fixture f(7, 1, 8);
        f.A[1] = R(c.a1);
        for (int32_t t = 1; t <= 3; ++t) {
            f.Make(t, 4, 2);
            EXPECT_EQ(f.message, c.row) << c.a1;
            // The word is the row number less one in binary, high bit first, with +1 for a one
            // bit: row 3 is 10, sent as +1 -1.
            EXPECT_EQ(f.next[1], c.row >= 3 ? 1 : -1) << c.a1;
            EXPECT_EQ(f.next[2], c.row % 2 == 0 ? 1 : -1) << c.a1;
        }
        // A fixed message takes no draws, so the seed is unchanged after three blocks.
        EXPECT_EQ(f.IX, 8);
    }
}

TEST(MakeBlock, ReservedSourcesSendTheRowOfTheKeptNumber) {
    const char* names[] = {"R08BN", "R08BO", "R08BP", "R08BQ", "R08BR"};
    for (int32_t source = 8; source <= 12; ++source) {
        Fixture f(source, 1, 3);
        const std::string line =
            console_test::Cp866(std::string("Procedure ") + names[source - 8] + " отсутствует;\n");
        console_test::StartCapture();
        f.Make(1, 4, 2);  // number 0 at the start: row 1
        const int32_t first = f.message;
        const int32_t first_word[] = {f.next[1], f.next[2]};
        // Set by hand between the blocks: the placeholder must leave it alone, so block 2 sends
        // row 3, +1 -1.
        f.message = 3;
        f.Make(2, 4, 2);
        const std::string out = console_test::EndCapture();
        EXPECT_EQ(out, line + line);
        EXPECT_EQ(first, 1);
        EXPECT_EQ(first_word[0], -1);
        EXPECT_EQ(first_word[1], -1);
        EXPECT_EQ(f.message, 3);
        EXPECT_EQ(f.next[1], 1);
        EXPECT_EQ(f.next[2], -1);
        EXPECT_EQ(f.IX, 3);
    }
}

TEST(MakeBlockDeathTest, SourceTypeOutsideTheList) {
    // The values just outside 1..12, and a negative one.
    for (int32_t source : {0, 13, -2}) {
        const std::string path = console_test::ChildOutputPath();
        // The exit assertion matches only what the child writes to its error stream, so the
        // printed line goes through a file instead. Its path is fixed before the child starts, so
        // that both processes know it, and the redirection has to come before the block is made.
        EXPECT_EXIT(
            {
                stop_test::EndAsTheProgram([&] {
                    console_test::RedirectChildOutput(path);
                    Fixture f(source, 1, 1);
                    f.Make(1, 4, 2);
                });
            },
            testing::ExitedWithCode(1), "");
        EXPECT_EQ(console_test::ChildOutput(path),
                  console_test::Cp866(" Неверно задан тип генератора сообщений  ISTINF= " +
                                     std::to_string(source) + "\n"));
    }
}
