// The given-probabilities source with its running sum in double, against
// the running sum of extended stores.
#include <gtest/gtest.h>

#include <vector>

#include "coding/block_stages_test.h"
#include "random/random.h"
#include "coding/source.h"

namespace {

// The source's search with every sum stored from extended precision.
int32_t ReferenceMessage(int32_t JU, const RealParams& A, int32_t IX, int32_t previous) {
    int32_t next;
    Real6 u;
    UniformRandom(IX, next, u);
    Real6 cum = Store6(0.0L);
    for (int32_t i = 1; i <= JU; ++i) {
        cum = Store6(cum + A[i]);
        if (cum >= u) return i;
    }
    return previous;
}

void Check(int32_t JU, const RealParams& A, int draws) {
    Selectors V{};
    V[1] = 4;
    int32_t IX = 12345;
    int32_t message = 0;
    for (int d = 0; d < draws; ++d) {
        const int32_t expected = ReferenceMessage(JU, A, IX, message);
        Real6 sample{};
        SourceStateArray state{};
        MessageSource(d + 1, SourceContext{V, JU, A, IX, sample, state}, message);
        ASSERT_EQ(message, expected) << "draw " << d;
    }
}

}  // namespace

// Equal probabilities, uneven ones of every size, a table that sums below
// 1 (the message number stays as it was), and one whose second running sum
// is an inexact 40-bit midpoint in double (the search is redone in
// extended precision, where the sum rounds up).
TEST(GivenProbabilitiesDouble, ChoosesAsTheStoredSums) {
    RealParams A{};
    for (int i = 1; i <= 16; ++i) A[i] = Store6(0.0625L);
    Check(16, A, 20000);
    for (int i = 1; i <= 30; ++i) A[i] = Store6(1.0L / (i * (i + 1.0L)) + 1e-9L * i);
    Check(30, A, 20000);
    for (int i = 1; i <= 5; ++i) A[i] = Store6(0.1L);
    Check(5, A, 5000);
    // Equal powers of two, for every message count, including draws equal
    // to a running sum (the last states of the generator give u near 1).
    for (int32_t JU : {1, 2, 3, 8, 16, 30}) {
        RealParams E{};
        for (int i = 1; i <= 30; ++i) E[i] = Store6(0.0625L);
        Check(JU, E, 3000);
        for (int i = 1; i <= 30; ++i) E[i] = Store6(0.5L);
        Check(JU, E, 2000);
        for (int i = 1; i <= 30; ++i) E[i] = Store6(0x1p-100L);
        Check(JU, E, 500);
        E[JU] = Store6(0.125L);  // one different: the running sums again
        Check(JU, E, 500);
    }
    RealParams B{};
    B[1] = Store6(0.5L);
    B[2] = Store6(0x1p-41L - 0x1p-80L);  // 0.5 + this: inexact midpoint in double
    B[3] = Store6(0.5L);
    Check(3, B, 5000);
}

// The shortcut of equal powers of two (the message is ceil(u / p)) at the
// draws where it is nearest its edges: u above 1 (the top states), u equal
// to a running sum, u of 0 and below 0 (seeds 0 and negative), for p = 1,
// where u above 1 reaches the second sum, and for the ends of the stored
// range.
TEST(GivenProbabilitiesDouble, EqualPowersOfTwoAtTheEdgesOfTheDraws) {
    const int64_t inverse = 1407677000;  // 16807 * 1407677000 = 1 mod 2^31 - 1
    const auto seed_before = [&](int64_t state) {
        return static_cast<int32_t>(state * inverse % 2147483647);
    };
    std::vector<int32_t> seeds = {0, -1, -12345, -2147483647, 1, 2147483647};
    for (int64_t state : {int64_t{2147483646}, int64_t{2147483600}, int64_t{2147483590},
                          int64_t{1073741824}, int64_t{536870912}, int64_t{2048}, int64_t{2047}})
        seeds.push_back(seed_before(state));
    for (long double p : {1.0L, 2.0L, 0.5L, 0x1p-128L, 0x1p126L}) {
        for (int32_t JU : {1, 2, 3, 30}) {
            RealParams A{};
            for (int i = 1; i <= 30; ++i) A[i] = Store6(p);
            for (int32_t seed : seeds) {
                Selectors V{};
                V[1] = 4;
                int32_t IX = seed;
                int32_t message = -3;
                Real6 sample{};
                SourceStateArray state{};
                const int32_t expected = ReferenceMessage(JU, A, seed, message);
                MessageSource(1, SourceContext{V, JU, A, IX, sample, state}, message);
                EXPECT_EQ(message, expected) << "p " << static_cast<double>(p) << " JU " << JU << " seed " << seed;
            }
        }
    }
    // The top state's draw is above 1: with p = 1 it is the second message.
    RealParams one{};
    for (int i = 1; i <= 30; ++i) one[i] = Store6(1.0L);
    EXPECT_EQ(ReferenceMessage(2, one, seed_before(2147483646), -3), 2);
}

// The symbols of source 5 made a block at a time against the same symbols
// drawn one by one (IndependentSymbols through MessageSource): long runs,
// probabilities 0, 1/2, a value just above a draw, blocks whose states
// fall below 2048 (the block then goes symbol by symbol), odd seeds.
TEST(IndependentSymbolsBlock, SameSymbolsAndStates) {
    auto check = [](int32_t seed, long double p, int32_t NS) {
        Selectors V{};
        V[1] = 5;
        RealParams A{};
        A[1] = Store6(p);
        CodeTableArray table{};
        Word block{}, one{};
        Real6 sample{};
        int32_t message = 0;
        SourceStateArray state{};
        int32_t a = seed, b = seed;
        MakeBlock(3, 16, NS, table, V, A, sample, message, block, a, state);
        for (int32_t k = 1; k <= NS; ++k) {
            one[k] = one[k == 1 ? NS : k - 1];
            MessageSource(k, SourceContext{V, 16, A, b, sample, state}, one[k]);
        }
        ASSERT_EQ(a, b) << seed;
        for (int32_t k = 1; k <= NS; ++k) ASSERT_EQ(block[k], one[k]) << seed << " " << k;
    };
    int32_t IX = 12345;
    for (int i = 0; i < 20000; ++i) {
        check(IX, i % 3 == 0 ? 0.5L : (i % 3 == 1 ? 0.0L : 0.9L), 1 + i % 20);
        int32_t next;
        Real6 u;
        UniformRandom(IX, next, u);
        IX = next;
    }
    // A seed whose fifth successor is 1000: that block falls back.
    const int64_t inverse = 1407677000;
    int64_t x = 1000;
    for (int k = 0; k < 5; ++k) x = x * inverse % 2147483647;
    check(static_cast<int32_t>(x), 0.5L, 16);
    for (int32_t seed : {0, -5, 2147483647, 2147483646, 1}) check(seed, 0.5L, 16);
}
