// The window channel's double form, the hard decision and the counter step
// against their extended-precision references, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "coding/block_stages_test.h"
#include "channel/channel_models.h"
#include "channel/interference.h"
#include "coding/decoder.h"
#include "random/random.h"
#include "coding/statistics.h"
#include "base/real6_double.h"
#include "base/stop_status_test.h"

namespace {

bool SameBits(Real6 a, Real6 b) { return std::memcmp(&a.v, &b.v, sizeof a.v) == 0; }

uint64_t Lcg(uint64_t& s) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return s >> 11;
}

// A stored value of random mantissa and sign, exponent in [lo, hi].
Real6 RandomStored(uint64_t& s, int lo, int hi) {
    const uint64_t m = (Lcg(s) & ((uint64_t{1} << 39) - 1)) | (uint64_t{1} << 39);
    const int e = lo + static_cast<int>(Lcg(s) % static_cast<uint64_t>(hi - lo + 1));
    const long double v = std::ldexp(static_cast<long double>(m), e - 39);
    return Store6((Lcg(s) & 1) ? -v : v);
}

}  // namespace

// Random symbols (including 0 and a symbol value of 2, which the double
// form leaves to the reference), fading and detector values of every
// size, with and without a quadrature term, offsets inside and outside one
// symbol, noise with tiny and large deviations: the same sample, the same
// generator state.
TEST(WindowChannelDouble, SamplesEqualTheReference) {
    uint64_t s = 7;
    const long double sigmas[] = {0.7L, 1e-25L, 1e25L};
    for (int i = 0; i < 300000; ++i) {
        RealParams A{};
        Selectors V{};
        ModelState S_fast{}, S_ref{};
        A[171] = Store6((1 + Lcg(s) % 3) * 0.375L);  // 0.375, 0.75, 1.125 (0 divides by zero)
        A[172] = (Lcg(s) % 3 == 0) ? Store6(0.3L) : Store6(0.0L);
        A[151] = Store6(sigmas[i % 3]);
        const int32_t symbols[] = {-1, 1, 0, 2};
        const auto pick = [&] { return symbols[Lcg(s) % 7 == 0 ? 2 + Lcg(s) % 2 : Lcg(s) % 2]; };
        const long double taus[] = {0.0L, -0.5L, -2.0L, 0.25L, 1.5L};
        ChannelSymbol sym{static_cast<int32_t>(i + 1), pick(), pick(), pick(),
                          Store6(taus[Lcg(s) % 5]),
                          Lcg(s) % 2 ? Store6(1.0L) : RandomStored(s, -3, 0),
                          Lcg(s) % 2 ? Store6(0.0L) : RandomStored(s, -3, 0),
                          Lcg(s) % 2 ? Store6(1.0L) : RandomStored(s, -20, 20)};
        int32_t ix_fast = 1 + static_cast<int32_t>(Lcg(s) % 2147483646);
        int32_t ix_ref = ix_fast;
        Real6 y_fast, y_ref;
        CoherentWindowChannel(sym, ChannelContext{A, V, ix_fast, S_fast}, y_fast);
        CoherentWindowChannelReference(sym, ChannelContext{A, V, ix_ref, S_ref}, y_ref);
        ASSERT_EQ(ix_fast, ix_ref) << i;
        ASSERT_TRUE(SameBits(y_fast, y_ref)) << i << " " << y_fast.v << " " << y_ref.v;
    }
}

// A level whose product lands inexactly on a 40-bit midpoint: the double
// form must hand the symbol to the reference, which rounds differently
// from the true product.
TEST(WindowChannelDouble, ProductInDoubtTakesTheReference) {
    // Factors found by search whose double product is an inexact midpoint.
    uint64_t s = 3;
    int found = 0;
    for (int i = 0; i < 2000000 && found < 20; ++i) {
        const Real6 F = RandomStored(s, 0, 0), c = RandomStored(s, -1, -1);
        uint64_t doubt = 0;
        StoredProduct(F.v, c.v, doubt);
        if (doubt == 0) continue;
        ++found;
        RealParams A{};
        Selectors V{};
        ModelState S1{}, S2{};
        A[171] = Store6(1.0L);
        A[151] = Store6(0.7L);
        const ChannelSymbol sym{3, 1, 1, -1, Store6(0.0L), c, Store6(0.0L), F};
        int32_t ix1 = 777, ix2 = 777;
        Real6 y1, y2;
        CoherentWindowChannel(sym, ChannelContext{A, V, ix1, S1}, y1);
        CoherentWindowChannelReference(sym, ChannelContext{A, V, ix2, S2}, y2);
        EXPECT_EQ(ix1, ix2);
        EXPECT_TRUE(SameBits(y1, y2));
    }
    EXPECT_GT(found, 0);
}

// Differences of every size and sign, ties and values equal to the
// threshold.
TEST(HardDecisionDouble, EqualsTheReference) {
    uint64_t s = 11;
    for (int i = 0; i < 200000; ++i) {
        const Real6 r = RandomStored(s, -30, 3);
        const Real6 t = i % 4 == 0 ? Store6(0.0L) : (i % 4 == 1 ? r : RandomStored(s, -60, 3));
        int32_t d1 = 5, d2 = 6;
        Real6 rel1, rel2;
        HardDecision(r, t, d1, rel1);
        HardDecisionReference(r, t, d2, rel2);
        ASSERT_EQ(d1, d2) << i;
        ASSERT_TRUE(SameBits(rel1, rel2)) << i;
    }
    // 1 - (2^-40 - 2^-79): the double difference is an inexact midpoint.
    int32_t d1, d2;
    Real6 rel1, rel2;
    HardDecision(Store6(1.0L), Store6(-(0x1p-40L - 0x1p-79L)), d1, rel1);
    HardDecisionReference(Store6(1.0L), Store6(-(0x1p-40L - 0x1p-79L)), d2, rel2);
    EXPECT_EQ(d1, d2);
    EXPECT_TRUE(SameBits(rel1, rel2));
    EXPECT_EQ(rel1.v, 1.0 + 0x1p-39);
}

// A million counter steps with the weights of several M and NS, crossing
// binades, as the plain loop of stores gives them.
TEST(AddWeightDouble, CountsAsTheStoreLoop) {
    const int32_t Ms[] = {3, 1000, 999999, 7};
    const int32_t NSs[] = {16, 4, 16, 5};
    for (int c = 0; c < 4; ++c) {
        const Real6 w2 = Store6(1.0L / Ms[c]);
        const Real6 w1 = Store6(w2 / static_cast<long double>(NSs[c]));
        Real6 a{0.0}, b{0.0};
        for (int i = 0; i < 250000; ++i) {
            const Real6 w = (i % 3 == 0) ? w2 : w1;
            AddWeight(a, w);
            b = Store6(b + w);
            ASSERT_TRUE(SameBits(a, b)) << c << " " << i;
        }
    }
}

// A block of symbols at once against the same symbols one by one: random
// words of -1, 0, +1 (and a symbol 2, which the block declines), offsets
// within one symbol and beyond, fading and detector values, every block
// length; then the components other than the Gaussian noise, each of which
// makes the block decline before it draws.
TEST(WindowChannelDouble, BlockEqualsSymbolBySymbol) {
    uint64_t s = 21;
    int declined = 0;
    for (int i = 0; i < 20000; ++i) {
        RealParams A{};
        Selectors V{};
        A[171] = Store6(i % 5 == 0 ? 0.5L : 1.0L);
        A[151] = Store6(i % 2 ? 0.7L : 1e-20L);
        A[172] = i % 7 == 0 ? Store6(0.25L) : Store6(0.0L);
        const int32_t count = 1 + i % 20;
        const long double taus[] = {0.0L, 0.25L, -0.5L, -3.0L, 0.75L};
        const Real6 tau = Store6(taus[Lcg(s) % 5]);
        const Real6 F = Lcg(s) % 2 ? Store6(1.0L) : RandomStored(s, -2, 2);
        const Real6 c = Lcg(s) % 2 ? Store6(1.0L) : RandomStored(s, -2, -1);
        const Real6 sn = i % 3 == 0 ? RandomStored(s, -3, -1) : Store6(0.0L);
        ChannelSymbol symbols[20];
        for (int k = 0; k < count; ++k) {
            const int32_t pick[] = {-1, 1, -1, 1, 0, -1, 1, 2};
            symbols[k] = ChannelSymbol{k + 1, pick[Lcg(s) % 7], pick[Lcg(s) % (i % 11 == 0 ? 8 : 7)],
                                       pick[Lcg(s) % 7], tau, c, sn, F};
        }
        int32_t ix_block = 1 + static_cast<int32_t>(Lcg(s) % 2147483646);
        int32_t ix_one = ix_block;
        Real6 y_block[20];
        ModelState S{};
        if (!CoherentWindowBlock(symbols, count, A, ix_block, y_block)) {
            ++declined;
            EXPECT_EQ(ix_block, ix_one);  // nothing drawn
            continue;
        }
        for (int k = 0; k < count; ++k) {
            Real6 y;
            CoherentWindowChannelReference(symbols[k], ChannelContext{A, V, ix_one, S}, y);
            ASSERT_TRUE(SameBits(y, y_block[k])) << i << " symbol " << k;
        }
        ASSERT_EQ(ix_block, ix_one) << i;
    }
    EXPECT_GT(declined, 1000);
    EXPECT_LT(declined, 15000);

    ChannelSymbol symbols[4];
    for (int k = 0; k < 4; ++k)
        symbols[k] = ChannelSymbol{k + 1, 1, -1, 1, Store6(0.0L), Store6(1.0L), Store6(0.0L), Store6(1.0L)};
    for (int entry : {152, 156, 201, 206, 158, 159}) {
        RealParams A{};
        A[171] = Store6(1.0L);
        A[151] = Store6(0.7L);
        A[entry] = Store6(0.5L);
        int32_t IX = 999;
        Real6 y[4];
        EXPECT_FALSE(CoherentWindowBlock(symbols, 4, A, IX, y)) << entry;
        EXPECT_EQ(IX, 999);
    }
    RealParams quiet{};
    quiet[171] = Store6(1.0L);
    int32_t IX = 999;
    Real6 y[4];
    EXPECT_FALSE(CoherentWindowBlock(symbols, 4, quiet, IX, y));  // no noise: nothing to batch
}

// Levels and samples at the ends of the stored range, where the double
// form must give the symbol to the reference: a level beyond the largest
// value (the run stops with 205, also when it is only the level of the
// symbol after, which the sample does not read), one below 2^-128 (stored
// as 0), one at 2^-128 itself, and samples whose sum with the noise
// overflows. Each symbol ends as the reference ends it: the same stop, or
// the same sample and generator state; the block form declines or agrees.
TEST(WindowChannelDouble, RangeEndsAsTheReference) {
    const struct {
        long double fading, cos_phi, sigma;
    } cases[] = {
        {0x1.8p126L, 1.5L, 0.7L},              // F cos(phi) above the largest value
        {0x1p-100L, 0x1p-40L, 0.7L},           // below 2^-128: the level is 0
        {0x1p-100L, 0x1p-40L, 0x1p-130L},      // ... and so is the noise's deviation
        {0x1p-120L, 0x1p-8L, 0x1p-129L},       // 2^-128 exactly
        {0x1.fp126L, 1.0L, 0x1p125L},          // the sum with the noise overflows now and then
        {0x1.fffffffffep126L, -1.0L, 0x1p100L},  // the largest level
    };
    int stopped = 0;
    for (const auto& c : cases) {
        for (int32_t symbols = 0; symbols < 27; ++symbols) {
            const int32_t prev = symbols % 3 - 1, cur = symbols / 3 % 3 - 1, next = symbols / 9 - 1;
            for (int32_t seed : {1, 777, 123456789, 2147483646}) {
                RealParams A{};
                Selectors V{};
                A[171] = Store6(1.0L);
                A[151] = Store6(c.sigma);
                const ChannelSymbol sym{2, prev, cur, next, Store6(0.0L), Store6(c.cos_phi), Store6(0.0L),
                                        Store6(c.fading)};
                ModelState S1{}, S2{};
                int32_t ix_fast = seed, ix_ref = seed;
                Real6 y_fast{-1.0}, y_ref{-1.0};
                const int fast = stop_test::StopStatusOf(
                    [&] { CoherentWindowChannel(sym, ChannelContext{A, V, ix_fast, S1}, y_fast); });
                const int ref = stop_test::StopStatusOf(
                    [&] { CoherentWindowChannelReference(sym, ChannelContext{A, V, ix_ref, S2}, y_ref); });
                ASSERT_EQ(fast, ref) << static_cast<double>(c.fading) << " seed " << seed;
                stopped += ref != 0;
                if (ref != 0) continue;
                EXPECT_EQ(ix_fast, ix_ref);
                EXPECT_TRUE(SameBits(y_fast, y_ref)) << y_fast.v << " " << y_ref.v;
                ChannelSymbol block[1] = {sym};
                int32_t ix_block = seed;
                Real6 y_block[1];
                if (CoherentWindowBlock(block, 1, A, ix_block, y_block)) {
                    EXPECT_EQ(ix_block, ix_ref);
                    EXPECT_TRUE(SameBits(y_block[0], y_ref));
                } else {
                    EXPECT_EQ(ix_block, seed);
                }
            }
        }
    }
    EXPECT_GT(stopped, 4 * 26);  // the first case but for three zero symbols, the fifth now and then
}

// The hard decisions of a block at threshold 0 (taken without rounding)
// and at other thresholds, as the reference decides symbol by symbol.
TEST(HardDecisionDouble, BlockAtThresholdZeroAndOthers) {
    uint64_t s = 13;
    CodeTableArray table{};
    for (int i = 0; i < 3000; ++i) {
        Selectors V{};
        V[8] = 1;
        RealParams A{};
        A[191] = i % 2 ? Store6(0.0L) : RandomStored(s, -10, 1);
        RealBlock received{}, reliability{};
        Word decided{};
        for (int k = 1; k <= 20; ++k)
            received[k] = Lcg(s) % 9 == 0 ? Store6(0.0L) : (Lcg(s) % 9 == 1 ? A[191] : RandomStored(s, -40, 3));
        WorkArray work{};
        int32_t message = 0;
        DecodeBlock(1, V, A, 20, 1, table, work, received, reliability, decided, message);
        for (int k = 1; k <= 20; ++k) {
            int32_t d;
            Real6 r;
            HardDecisionReference(received[k], A[191], d, r);
            ASSERT_EQ(decided[k], d) << i << " " << k;
            ASSERT_TRUE(SameBits(reliability[k], r)) << i << " " << k;
        }
    }
}
