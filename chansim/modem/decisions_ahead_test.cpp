// The hard decisions made with the noise against the samples formed and
// decided by the reference, symbol by symbol; and the sum bounds they rest
// on against the sums themselves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "base/blocks.h"
#include "base/real6_double.h"
#include "channel/channel_models.h"
#include "coding/code_digest.h"
#include "coding/decoder.h"
#include "coding/encoder.h"
#include "modem/decisions_ahead.h"
#include "random/random.h"
#include "random/uniform_sums.h"

namespace {

uint64_t Lcg(uint64_t& s) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return s >> 11;
}

// A stored value of random mantissa and sign, of magnitude 2^lo .. 2^(hi+1).
Real6 RandomStored(uint64_t& s, int lo, int hi) {
    const uint64_t m = (Lcg(s) & ((uint64_t{1} << 39) - 1)) | (uint64_t{1} << 39);
    const int e = lo + static_cast<int>(Lcg(s) % static_cast<uint64_t>(hi - lo + 1));
    const long double v = std::ldexp(static_cast<long double>(m), e - 39);
    return Store6((Lcg(s) & 1) ? -v : v);
}

}  // namespace

// Random blocks: symbols +-1 with now and then a 0 or a 2 (in the block or
// beside it), silent neighbours, offsets inside and outside the symbol (the
// window on the symbol before), fading and detector values of +-1 and others,
// deviations from tiny to large, thresholds 0 and others, the normal
// Gaussian form, other decoders. Where the decisions are made ahead they
// are the reference's decisions of the reference's samples and the
// generator is where the reference leaves it; elsewhere nothing moved.
TEST(DecisionsAhead, AsTheSamplesDecidedByTheReference) {
    uint64_t s = 2027;
    int taken = 0, taken_words = 0;
    const int kCases = 9000;
    for (int i = 0; i < kCases; ++i) {
        auto P = std::make_unique<ParameterStore>();
        auto T = std::make_unique<TrialStorage>();
        std::memset(P.get(), 0, sizeof *P);
        std::memset(T.get(), 0, sizeof *T);
        RealParams& A = P->A;
        const bool correlation = i % 3 == 1;
        P->V[8] = correlation ? 5 : (i % 13 == 0 ? 2 : 1);
        A.gaussian = i % 17 == 0 ? GaussianForm::kNormal : GaussianForm::kSum12;
        A[171] = Store6(i % 5 == 0 ? 0.5L : 1.0L);
        const long double sigmas[] = {0.7L, 0.05L, 3.0L, 1e-20L, 0.3L};
        A[151] = Store6(sigmas[i % 5]);
        A[191] = i % 3 == 0 ? RandomStored(s, -6, 0) : Store6(0.0L);
        if (i % 29 == 0) A[152] = Store6(0.5L);  // another interference component
        const int32_t orders[] = {1, 2, 4, 8, 16, 16};
        const int32_t NS = correlation ? orders[i % 6] : 1 + i % 20;
        if (correlation) {
            // Hadamard rows, now and then negated or one row twice (ties).
            P->JU = NS;
            BuildCodeTable(4, NS, NS, T->CodeTable);
            if (i % 4 == 0)
                for (int k = 1; k <= NS; ++k) T->CodeTable[NS][k] = -T->CodeTable[NS][k];
            if (i % 10 == 1 && NS > 1) std::memcpy(T->CodeTable[2], T->CodeTable[1], sizeof T->CodeTable[1]);
            DigestCodeTable(NS, NS, T->CodeTable, T->Digest);
        }
        const long double taus[] = {0.0L, 0.0L, 0.25L, -3.0L, 0.75L};
        const Real6 tau = Store6(taus[Lcg(s) % 5]);
        const Real6 F = Lcg(s) % 4 ? Store6(1.0L) : RandomStored(s, -2, 2);
        const Real6 c = Lcg(s) % 4 ? Store6(Lcg(s) % 2 ? 1.0L : -1.0L) : RandomStored(s, -2, -1);
        const Real6 sn = i % 7 == 0 ? RandomStored(s, -3, -1) : Store6(0.0L);
        int32_t sent[20];
        const int32_t pick[] = {-1, 1, -1, 1, -1, 1, 0, 2};
        const int odd = i % 11 == 0 ? 8 : 6;
        for (int k = 0; k < NS; ++k) sent[k] = pick[Lcg(s) % odd];
        const int32_t before = pick[Lcg(s) % odd], after = pick[Lcg(s) % odd];
        const bool silent = i % 9 == 0;
        // The records the symbol chain makes of them.
        ChannelSymbol symbols[20];
        for (int k = 0; k < NS; ++k) {
            const int32_t prev = silent ? 0 : (k == 0 ? before : sent[k - 1]);
            const int32_t next = silent ? 0 : (k == NS - 1 ? after : sent[k + 1]);
            symbols[k] = ChannelSymbol{k + 1, prev, sent[k], next, tau, c, sn, F};
        }
        const ConstantModemBlock block{symbols[0], sent, NS, before, after, silent};
        const int32_t seed = i % 23 == 0 ? static_cast<int32_t>(1 + Lcg(s) % 3000)
                                         : static_cast<int32_t>(1 + Lcg(s) % 2147483646);
        P->IX = seed;
        P->NS = NS;
        for (int k = 1; k <= NS; ++k) T->Decided[k] = 7;
        if (!DecideBlockAhead(block, *P, *T)) {
            EXPECT_EQ(P->IX, seed) << i;
            for (int k = 1; k <= NS; ++k) ASSERT_EQ(T->Decided[k], 7) << i;
            EXPECT_EQ(T->DecisionsAhead, 0);
            continue;
        }
        ++taken;
        ASSERT_EQ(T->DecisionsAhead, correlation ? 2 : 1);
        ASSERT_EQ(P->V[8], correlation ? 5 : 1);
        int32_t ix = seed;
        ModelState S{};
        RealBlock received{};
        for (int k = 0; k < NS; ++k) {
            CoherentWindowChannelReference(symbols[k], ChannelContext{A, P->V, ix, S}, received[k + 1]);
            int32_t d;
            Real6 r;
            HardDecisionReference(received[k + 1], A[191], d, r);
            ASSERT_EQ(T->Decided[k + 1], d) << "case " << i << " symbol " << k << " y " << received[k + 1].v;
        }
        ASSERT_EQ(P->IX, ix) << i;
        for (int k = 1; k <= NS; ++k)
            ASSERT_EQ((T->DecidedPlus >> (k - 1)) & 1, static_cast<uint32_t>(T->Decided[k] > 0)) << i;
        if (correlation) {
            ++taken_words;
            int32_t expected;
            MaximumCorrelationReference(NS, NS, T->CodeTable, received, expected);
            ASSERT_EQ(T->DecodedMessage, expected) << "case " << i;
        }
    }
    EXPECT_GT(taken, kCases / 4);
    EXPECT_GT(taken_words, kCases / 20);

    // A deviation or a threshold so large that a sample or its distance
    // from the threshold could overflow a store (and stop the run) is left
    // to the path that forms them.
    for (const long double sigma : {0x1p101L, 4.0e37L, 0.7L}) {
        for (const long double threshold : {0.0L, -0x1p101L}) {
            auto P = std::make_unique<ParameterStore>();
            auto T = std::make_unique<TrialStorage>();
            std::memset(P.get(), 0, sizeof *P);
            std::memset(T.get(), 0, sizeof *T);
            P->V[8] = 1;
            P->A[171] = Store6(1.0L);
            P->A[151] = Store6(sigma);
            P->A[191] = Store6(threshold);
            P->IX = 4321;
            const ChannelSymbol modem{0, 0, 0, 0, Store6(0.0L), Store6(1.0L), Store6(0.0L), Store6(1.0L)};
            const int32_t sent[20] = {1, -1, 1, -1};
            EXPECT_EQ(DecideBlockAhead({modem, sent, 4, 1, 1, false}, *P, *T), sigma == 0.7L && threshold == 0.0L)
                << static_cast<double>(sigma) << " " << static_cast<double>(threshold);
        }
    }
}

// The least sum decided +1 is a step of the reference's decision: the sum
// below it is decided -1, it and the sums above it +1.
TEST(DecisionsAhead, LeastSumDecidedPlusIsTheStep) {
    uint64_t s = 5;
    for (int i = 0; i < 300; ++i) {
        const long double level = i % 2 ? 1.0L : -1.0L;
        const Real6 sigma = i % 10 == 0 ? Store6(0.7L) : RandomStored(s, -8, 3);
        const Real6 sig = Real6{__builtin_fabs(sigma.v)};
        const Real6 threshold = i % 3 ? Store6(0.0L) : RandomStored(s, -5, 1);
        const uint64_t b = LeastSumDecidedPlus(level, sig, threshold);
        const auto plus = [&](uint64_t units) {
            // The stored sum through GaussRandom's finishing steps and the
            // window's sample, in the reference's own words.
            const long double z = (static_cast<long double>(units) * 0x1p-59L - 6.0L) * sig;
            const Real6 g = Store6(z + 0.0L);
            const Real6 y = Store6(level + g);
            int32_t d;
            Real6 r;
            HardDecisionReference(y, threshold, d, r);
            return d == 1;
        };
        if (b > 0) {
            EXPECT_FALSE(plus(b - 1)) << i;
        }
        if (b < (uint64_t{1} << 63)) {
            EXPECT_TRUE(plus(b)) << i;
        }
        if (b + 1000 < (uint64_t{1} << 63)) {
            EXPECT_TRUE(plus(b + 1000)) << i;
        }
        if (b > 1000) {
            EXPECT_FALSE(plus(b - 1000)) << i;
        }
    }
}

// The state-sum comparisons against the stored sums: bounds anywhere, and
// bounds at, just above and just below each sum, so that the sums within
// the margin are formed; both choices of bound per draw; the scalar form
// and the vector one; the seeds the block form declines.
TEST(SumBounds, AsTheStoredSumsCompared) {
    uint64_t s = 99;
    for (int i = 0; i < 20000; ++i) {
        const int32_t count = 1 + i % 20;
        const int32_t seed = static_cast<int32_t>(1 + Lcg(s) % 2147483646);
        uint64_t sums[20];
        int32_t next_block;
        if (!TwelveUniformSumsBlockIn(BlockDrawForm::kScalar, seed, count, sums, next_block)) {
            uint32_t m;
            int32_t n;
            const SumBound any[2] = {MakeSumBound(uint64_t{6} << 59), MakeSumBound(uint64_t{5} << 59)};
            EXPECT_FALSE(TwelveUniformSumsAtLeast(seed, count, any, 0, m, n));
            continue;
        }
        SumBound bound[2];
        for (int b = 0; b < 2; ++b) {
            const uint64_t near = sums[Lcg(s) % count];
            const uint64_t pick = Lcg(s) % 5;
            const uint64_t units = pick == 0 ? near : pick == 1 ? near + 1 : pick == 2 ? near - 1
                                   : pick == 3 ? near + (Lcg(s) % (uint64_t{1} << 31)) - (uint64_t{1} << 30)
                                               : (Lcg(s) % 12) << 59;
            bound[b] = MakeSumBound(units);
        }
        const uint32_t choice = static_cast<uint32_t>(Lcg(s));
        uint32_t expected = 0;
        for (int k = 0; k < count; ++k)
            expected |= static_cast<uint32_t>(sums[k] >= bound[(choice >> k) & 1].units) << k;
        uint32_t fast, scalar;
        int32_t next_fast, next_scalar;
        ASSERT_TRUE(TwelveUniformSumsAtLeast(seed, count, bound, choice, fast, next_fast));
        ASSERT_TRUE(TwelveUniformSumsAtLeastScalar(seed, count, bound, choice, scalar, next_scalar));
        ASSERT_EQ(fast, expected) << i;
        ASSERT_EQ(scalar, expected) << i;
        ASSERT_EQ(next_fast, next_block);
        ASSERT_EQ(next_scalar, next_block);
    }
    uint32_t m;
    int32_t n;
    const SumBound bound[2] = {MakeSumBound(uint64_t{6} << 59), MakeSumBound(uint64_t{5} << 59)};
    EXPECT_FALSE(TwelveUniformSumsAtLeast(0, 4, bound, 0, m, n));
    EXPECT_FALSE(TwelveUniformSumsAtLeast(2147483647, 4, bound, 0, m, n));
    EXPECT_FALSE(TwelveUniformSumsAtLeast(5, 21, bound, 0, m, n));
}
