#include <gtest/gtest.h>

#include "channel/channel_models.h"
#include "channel/interference.h"

namespace {

// Both differential types with an ideal inner channel: the coherent window
// over one symbol (type 6) and the limiter with one sampling instant
// (type 7, with the divisor floor at 1 so that a weak signal is not
// normalised) both return the encoded current symbol d0 times the fading.
struct Differential : testing::TestWithParam<int32_t> {
    RealParams A{};
    Selectors V{};
    ModelState S{};
    int32_t IX = 99;
    Real6 y = Store6(42.0L);
    void SetUp() override {
        S.correlated_noise = CorrelatedNoiseState{};
        S.pulse_train = PulseTrainState{};
        V[7] = GetParam();
        if (GetParam() == 6) {
            A[171] = Store6(1.0L);  // window of one symbol
        } else {
            A[171] = Store6(0.0L);  // one sampling instant
            A[174] = Store6(1.0L);
            A[173] = Store6(1.0L);
        }
    }
    long double Run(int32_t n, int32_t prev, int32_t cur, int32_t next, long double F = 1.0L) {
        const ChannelSymbol sym{n,           prev,         cur,          next,
                                Store6(0.0L), Store6(1.0L), Store6(0.0L), Store6(F)};
        if (GetParam() == 6) DifferentialCoherentChannel(sym, ChannelContext{A, V, IX, S}, y);
        else DifferentialLimiterChannel(sym, ChannelContext{A, V, IX, S}, y);
        return y;
    }
};

TEST_P(Differential, EncodesTheRunningProductAndDecidesOnTheSignChange) {
    const int32_t symbols[] = {1, 1, -1, -1, 1};
    const int32_t encoded[] = {1, 1, -1, 1, 1};
    const int32_t after = 1;  // the symbol that follows the last one
    for (int i = 0; i < 5; ++i) {
        const int32_t n = i + 1;
        const int32_t prev = i == 0 ? 1 : symbols[i - 1];
        const int32_t next = i == 4 ? after : symbols[i + 1];
        const long double out = Run(n, prev, symbols[i], next);
        EXPECT_EQ(S[11].v, encoded[i]) << "n=" << n;
        EXPECT_EQ(S[12].v, next * encoded[i]) << "n=" << n;
        EXPECT_EQ(S[13].v, encoded[i]) << "n=" << n;  // the inner output
        // At n = 1 the inner output passes; then the decisions are the symbols.
        EXPECT_EQ(out, i == 0 ? encoded[0] : symbols[i]) << "n=" << n;
    }
    EXPECT_EQ(IX, 99);
}

// Signal type 2 passes both neighbours as 0; the encoded stream is still
// the running product of the current symbols, so the message gets through.
TEST_P(Differential, SignalWithoutNeighboursStillSendsTheMessage) {
    const int32_t symbols[] = {-1, -1, 1, -1, 1, 1};
    int32_t product = 1;
    for (int i = 0; i < 6; ++i) {
        product *= symbols[i];
        const long double out = Run(i + 1, 0, symbols[i], 0);
        EXPECT_EQ(S[11].v, product) << i;
        EXPECT_EQ(S[12].v, 0.0L) << i;
        if (i > 0) {
            EXPECT_EQ(out, symbols[i]) << i;
        }
    }
}

TEST_P(Differential, DecisionKeepsTheMagnitudeAndTakesTheSign) {
    // S[11] = +1 makes d0 the current symbol; the inner output is then
    // s * F. S[13] is the previous inner output.
    const struct {
        long double previous;
        int32_t s;
        long double F;
        long double expected;
    } cases[] = {
        {0.5L, 1, 0.75L, 0.75L},   {0.5L, -1, 0.75L, -0.75L},  // negative stays y
        {-0.5L, -1, 0.75L, 0.75L},                              // both negative: -y
        {-0.5L, 1, 0.75L, -0.75L},
        {0.0L, 1, 0.75L, -0.75L},  {0.0L, -1, 0.75L, -0.75L},  // a zero previous: -|y|
        {0.5L, 1, 0.0L, 0.0L},                                  // a zero inner output
    };
    for (const auto& c : cases) {
        S[11] = Store6(1.0L);
        S[13] = Store6(c.previous);
        EXPECT_EQ(Run(7, 1, c.s, 1, c.F), Store6(c.expected).v)
            << c.previous << " " << c.s << " " << c.F;
        EXPECT_EQ(S[13].v, Store6(c.s * c.F).v);
    }
}

TEST_P(Differential, FirstSymbolPassesTheInnerOutputAndIgnoresTheOldState) {
    S[11] = Store6(-1.0L);
    S[12] = Store6(-1.0L);
    S[13] = Store6(3.0L);
    EXPECT_EQ(Run(1, -1, -1, 1, 0.5L), -0.5L);  // d0 = s0 = -1
    EXPECT_EQ(S[11].v, -1.0L);
    EXPECT_EQ(S[12].v, -1.0L);  // d+ = s+ * s0
    EXPECT_EQ(S[13].v, -0.5L);
}

INSTANTIATE_TEST_SUITE_P(ChannelTypes, Differential, testing::Values(6, 7),
                         [](const testing::TestParamInfo<int32_t>& info) {
                             return "Type" + std::to_string(info.param);
                         });

}  // namespace
