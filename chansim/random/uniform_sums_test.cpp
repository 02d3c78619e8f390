// The integer twelve-uniform sum against the extended-precision reference,
// stored bit for bit.
#include "random/uniform_sums.h"

#include <gtest/gtest.h>

#include <cstring>

#include "random/random.h"
#include "base/cpu_dispatch.h"

namespace {

constexpr int64_t kModulus = 2147483647;

long double FromUnits(uint64_t units) {
    return static_cast<long double>(static_cast<int64_t>(units)) * 0x1p-59L;
}

// The reference u of one state.
long double ReferenceUniform(int32_t x) {
    int32_t next;
    Real6 u;
    // UniformRandom draws the state after its seed: find the seed whose
    // successor is x (multiply by the inverse of 16807 modulo 2^31 - 1).
    const int64_t inverse = 1407677000;  // 16807 * 1407677000 = 1 mod 2^31 - 1
    const int32_t seed = static_cast<int32_t>(x * inverse % kModulus);
    UniformRandom(seed, next, u);
    EXPECT_EQ(next, x);
    return u.v;
}

bool SameBits(long double a, long double b) {
    // The 80 significant bits of the extended format, not the padding.
    return std::memcmp(&a, &b, 10) == 0;
}

// The seed whose k-th successor (k = 1..12) is x.
int32_t SeedBefore(int64_t x, int k) {
    const int64_t inverse = 1407677000;
    for (int i = 0; i < k; ++i) x = x * inverse % kModulus;
    return static_cast<int32_t>(x);
}

uint64_t Lcg(uint64_t& s) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return s >> 17;
}

}  // namespace

TEST(UniformSums, InverseMultiplierIsRight) { EXPECT_EQ(16807LL * 1407677000 % kModulus, 1); }

TEST(UniformSums, JumpAheadStatesFollowTheChain) {
    const int32_t seeds[] = {1, 12345, 2147483646, 1073741824, 16807};
    for (int32_t seed : seeds) {
        int32_t state[12];
        TwelveStates(seed, state);
        int64_t x = seed;
        for (int k = 0; k < 12; ++k) {
            x = x * 16807 % kModulus;
            EXPECT_EQ(state[k], x) << seed << " step " << k + 1;
        }
    }
}

// The states (all of them, found by trying every state from 2048 up) whose
// u differs between the two roundings of the reference, to 64 and then to
// 40 bits, and one rounding to 40 bits of the exact product: the rounding
// to 64 bits carries them up onto a 40-bit midpoint.
const int64_t kDoubleRoundingStates[] = {
    37348073, 74696146, 103341201, 149392292, 178037347, 206682402, 258535505, 270139529,
    298784584, 327429639, 356074694, 384719749, 413364804, 488425955, 517071010, 540279058,
    579798127, 597569168, 654859278, 712149388, 729920429, 769439498, 787210539, 826729608,
    844500649, 901790759, 959080869, 976851910, 1016370979, 1034142020, 1073661089, 1080558116,
    1098329157, 1159596254, 1177367295, 1195138336, 1212909377, 1291947515, 1309718556,
    1327489597, 1406527735, 1424298776, 1442069817, 1459840858, 1538878996, 1556650037,
    1574421078, 1653459216, 1671230257, 1689001298, 1706772339, 1785810477, 1803581518,
    1821352559, 1900390697, 1918161738, 1935932779, 1953703820, 2014970917, 2032741958,
    2050512999, 2068284040, 2147322178
};

TEST(UniformSums, StatesWhereTheTwoRoundingsMatter) {
    for (int64_t x : kDoubleRoundingStates) {
        const long double fast = FromUnits(UniformUnits(static_cast<uint64_t>(x)));
        EXPECT_TRUE(SameBits(fast, ReferenceUniform(static_cast<int32_t>(x)))) << "state " << x;
    }
}

// u of every state 2048..2048 + 2^17, the top 2^17 states, the states at
// and around every power of two, and a million states spread over the rest.
TEST(UniformSums, UniformUnitsEqualTheStoredDraw) {
    auto check = [](int64_t x) {
        const long double fast = FromUnits(UniformUnits(static_cast<uint64_t>(x)));
        const long double ref = ReferenceUniform(static_cast<int32_t>(x));
        ASSERT_TRUE(SameBits(fast, ref)) << "state " << x;
    };
    for (int64_t x = 2048; x < 2048 + (1 << 17); ++x) check(x);
    for (int64_t x = kModulus - 1; x > kModulus - 1 - (1 << 17); --x) check(x);
    for (int b = 11; b <= 30; ++b)
        for (int64_t x = (int64_t{1} << b) - 64; x <= (int64_t{1} << b) + 64; ++x)
            if (x >= 2048) check(x);
    uint64_t s = 99;
    for (int i = 0; i < 1000000; ++i) check(2048 + static_cast<int64_t>(Lcg(s) % (kModulus - 1 - 2048)));
}

// Sums of units near every power of two from 2^40 to 2^62, including the
// exact halfway points between 40-bit neighbours, against the store of the
// same value in extended precision.
TEST(UniformSums, StoreUnitsAtBinadeEdgesAndMidpoints) {
    for (int b = 40; b <= 62; ++b) {
        const uint64_t p = uint64_t{1} << b;
        const uint64_t unit = b >= 40 ? (uint64_t{1} << (b - 39)) : 1;  // 40-bit step above p
        const uint64_t below_unit = unit >> 1;                          // step below p
        const uint64_t cases[] = {p, p + 1, p - 1, p + unit / 2, p + unit / 2 - 1, p + unit / 2 + 1,
                                  p - below_unit / 2, p - below_unit / 2 - 1, p - below_unit / 2 + 1,
                                  p + 3 * unit / 2, p - 3 * below_unit / 2, 2 * p - 1};
        for (uint64_t s : cases) {
            // Twelve draws sum to less than 12.0000004, below 1.5 * 2^62 units.
            if (s < (uint64_t{1} << 40) || s >= (uint64_t{3} << 61)) continue;
            const long double fast = FromUnits(StoreUnits(s));
            const long double ref = Store6(FromUnits(s)).v;
            ASSERT_TRUE(SameBits(fast, ref)) << "sum " << s;
        }
    }
}

// The whole draw along long runs of the generator, with sigma tiny, one and
// large, and mean zero and not: GaussRandom and the reference give the same
// bits and leave the generator in the same state.
TEST(UniformSums, GaussRandomEqualsReferenceAlongTheGenerator) {
    const long double sigmas[] = {0.7L, 1.0L, 1e-30L, 3e30L, 0.5L};
    const long double means[] = {0.0L, 0.0L, 0.25L, -1e20L, -3.0L};
    for (int c = 0; c < 5; ++c) {
        const Real6 sigma = Store6(sigmas[c]);
        const Real6 mean = Store6(means[c]);
        int32_t fast_ix = 12345 + c;
        int32_t ref_ix = fast_ix;
        for (int i = 0; i < 200000; ++i) {
            Real6 g_fast, g_ref;
            GaussRandom(GaussianForm::kSum12, fast_ix, sigma, mean, g_fast);
            GaussRandomReference(ref_ix, sigma, mean, g_ref);
            ASSERT_EQ(fast_ix, ref_ix);
            ASSERT_TRUE(SameBits(g_fast.v, g_ref.v)) << "case " << c << " draw " << i;
        }
    }
}

// A state below 2048 anywhere among the twelve, zero and negative seeds,
// and the largest seeds: the integer sum declines, and GaussRandom still
// matches the reference.
TEST(UniformSums, SmallStatesTakeTheReferencePath) {
    const Real6 sigma = Store6(0.7L);
    const Real6 mean = Store6(0.0L);
    const int64_t small_states[] = {1, 2, 1000, 2047};
    for (int64_t x : small_states) {
        for (int k = 1; k <= 12; ++k) {
            const int32_t seed = SeedBefore(x, k);
            uint64_t units = 7;
            int32_t next = 7;
            EXPECT_FALSE(TwelveUniformSum(seed, units, next)) << x << " at " << k;
            EXPECT_EQ(units, 7u);
            int32_t a = seed, b = seed;
            Real6 ga, gb;
            GaussRandom(GaussianForm::kSum12, a, sigma, mean, ga);
            GaussRandomReference(b, sigma, mean, gb);
            EXPECT_EQ(a, b);
            EXPECT_TRUE(SameBits(ga.v, gb.v)) << x << " at " << k;
        }
    }
    // 2048 itself is on the fast side.
    uint64_t units;
    int32_t next;
    EXPECT_TRUE(TwelveUniformSum(SeedBefore(2048, 5), units, next));
    const int32_t odd_seeds[] = {0, -1, -12345, 2147483647, -2147483647 - 1};
    for (int32_t seed : odd_seeds) {
        EXPECT_FALSE(TwelveUniformSum(seed, units, next)) << seed;
        int32_t a = seed, b = seed;
        Real6 ga, gb;
        GaussRandom(GaussianForm::kSum12, a, sigma, mean, ga);
        GaussRandomReference(b, sigma, mean, gb);
        EXPECT_EQ(a, b);
        EXPECT_TRUE(SameBits(ga.v, gb.v)) << seed;
    }
    // The top seed of the range is accepted and matches.
    int32_t a = 2147483646, b = 2147483646;
    Real6 ga, gb;
    GaussRandom(GaussianForm::kSum12, a, sigma, mean, ga);
    GaussRandomReference(b, sigma, mean, gb);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(SameBits(ga.v, gb.v));
}

// The vector form of the draws and the plain integer chain agree on long
// runs of seeds and on every double-rounding state at every one of the
// twelve places.
TEST(UniformSums, VectorAndScalarFormsAgree) {
    auto same = [](int32_t seed) {
        uint64_t a = 1, b = 2;
        int32_t na = 3, nb = 4;
        const bool fa = TwelveUniformSum(seed, a, na);
        const bool fb = TwelveUniformSumScalar(seed, b, nb);
        ASSERT_EQ(fa, fb) << seed;
        if (fa) {
            ASSERT_EQ(a, b) << seed;
            ASSERT_EQ(na, nb) << seed;
        }
    };
    uint64_t s = 5;
    for (int i = 0; i < 300000; ++i) same(1 + static_cast<int32_t>(Lcg(s) % 2147483646));
    for (int64_t x : kDoubleRoundingStates)
        for (int k = 1; k <= 12; ++k) same(SeedBefore(x, k));
}

#if defined(__x86_64__) && defined(__GNUC__)
// Sums whose rounding carries them over a power of two that the exact sum
// stays below: 2^59 (1.0) plus two draws that round up by half a unit each,
// then a draw that brings the exact sum to 2^60 - 2^19 while the rounded
// one is at 2^60 + 2^19. The foreseen unit is then wrong and must be
// refused; the plain chain gives the stored sum.
TEST(UniformSums, ForeseenUnitsRefuseAPowerOfTwoCrossed) {
    const uint64_t u0 = uint64_t{1} << 59;
    const uint64_t u1 = (uint64_t{1} << 39) + (uint64_t{1} << 19);
    const uint64_t exact2 = u0 + 2 * u1;
    const uint64_t u3 = (uint64_t{1} << 60) - (uint64_t{1} << 19) - exact2;
    uint64_t u[12] = {u0, u1, u1, u3};
    for (int k = 4; k < 12; ++k) u[k] = uint64_t{1} << 39;
    // Every draw is a 40-bit number of at least 2^39 units.
    for (uint64_t v : u) ASSERT_EQ(StoreUnits(v * 2) / 2, v);
    if (CpuHasAvx2Set()) {
        uint64_t ahead = 0;
        EXPECT_FALSE(SumOfDrawsAhead(u, ahead));
        u[3] = u3 - (uint64_t{1} << 21);  // well below the power: foreseen right
        EXPECT_TRUE(SumOfDrawsAhead(u, ahead));
        EXPECT_EQ(ahead, SumOfDraws(u));
        u[3] = u3;
    }
    // The plain chain against the extended stores.
    long double s = FromUnits(u[0]);
    for (int k = 1; k < 12; ++k) s = Store6(s + FromUnits(u[k])).v;
    EXPECT_TRUE(SameBits(FromUnits(SumOfDraws(u)), s));
}
#endif

// A block of draws at once against as many reference draws one after the
// other: every count 1..20, many seeds, deviations and means; blocks with
// a state below 2048 at each place (the block falls back), odd seeds.
TEST(UniformSums, BlockOfDrawsEqualsDrawAfterDraw) {
    auto check = [](int32_t seed, int32_t count, Real6 sigma, Real6 mean) {
        int32_t a = seed, b = seed;
        Real6 block[20], one;
        GaussRandomBlock({GaussianForm::kSum12, sigma, mean}, a, count, block);
        for (int32_t i = 0; i < count; ++i) {
            GaussRandomReference(b, sigma, mean, one);
            ASSERT_TRUE(SameBits(block[i].v, one.v)) << seed << " count " << count << " draw " << i;
        }
        ASSERT_EQ(a, b) << seed << " count " << count;
    };
    uint64_t s = 77;
    const long double sigmas[] = {0.7L, 1e-30L, 4e33L};
    const long double means[] = {0.0L, 0.0L, -2.5L};
    for (int i = 0; i < 6000; ++i) {
        const int32_t count = 1 + i % 20;
        check(1 + static_cast<int32_t>(Lcg(s) % 2147483646), count, Store6(sigmas[i % 3]),
              Store6(means[(i / 3) % 3]));
    }
    for (int k = 1; k <= 240; k += 7) check(SeedBefore(2047, k), 20, Store6(0.7L), Store6(0.0L));
    for (int k = 1; k <= 12; ++k) check(SeedBefore(2048, k), 20, Store6(0.7L), Store6(0.0L));
    for (int32_t seed : {0, -1, -77777, 2147483647, 2147483646, 1})
        for (int32_t count : {1, 7, 20}) check(seed, count, Store6(0.7L), Store6(0.0L));
    for (int64_t x : kDoubleRoundingStates) check(SeedBefore(x, 30), 20, Store6(0.7L), Store6(0.0L));
}

// The block sums decline whenever any state of the block is below 2048.
TEST(UniformSums, BlockDeclinesOnASmallState) {
    uint64_t sums[20];
    int32_t next = 5;
    for (int k = 1; k <= 240; ++k) EXPECT_FALSE(TwelveUniformSumsBlock(SeedBefore(100, k), 20, sums, next)) << k;
    EXPECT_TRUE(TwelveUniformSumsBlock(SeedBefore(100, 241), 20, sums, next));
    EXPECT_FALSE(TwelveUniformSumsBlock(12345, 21, sums, next));
    EXPECT_FALSE(TwelveUniformSumsBlock(12345, 0, sums, next));
}

// The three forms of the block sums (scalar, AVX2, AVX-512, as far as this
// processor has them) agree with one another on long runs of seeds, every
// block length, and on the double-rounding states.
TEST(UniformSums, BlockFormsAgree) {
    auto same = [](int32_t seed, int32_t count) {
        uint64_t a[20], b[20], c[20];
        int32_t na = 0, nb = 1, nc = 2;
        const bool fa = TwelveUniformSumsBlockIn(BlockDrawForm::kScalar, seed, count, a, na);
        const bool fb = TwelveUniformSumsBlockIn(BlockDrawForm::kAvx2, seed, count, b, nb);
        const bool fc = TwelveUniformSumsBlockIn(BlockDrawForm::kAvx512, seed, count, c, nc);
        uint64_t e[20];
        int32_t ne = 3;
        const bool fe = TwelveUniformSumsBlockIn(BlockDrawForm::kAvx512PlainChain, seed, count, e, ne);
        ASSERT_EQ(fa, fb) << seed;
        ASSERT_EQ(fa, fc) << seed;
        ASSERT_EQ(fa, fe) << seed;
        if (!fa) return;
        ASSERT_EQ(na, nb);
        ASSERT_EQ(na, nc);
        ASSERT_EQ(na, ne);
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(a[i], b[i]) << seed << " " << count << " " << i;
            ASSERT_EQ(a[i], c[i]) << seed << " " << count << " " << i;
            ASSERT_EQ(a[i], e[i]) << seed << " " << count << " " << i;
        }
    };
    uint64_t s = 31;
    for (int i = 0; i < 40000; ++i) same(1 + static_cast<int32_t>(Lcg(s) % 2147483646), 1 + i % 20);
    for (int64_t x : kDoubleRoundingStates)
        for (int k = 1; k <= 240; k += 11) same(SeedBefore(x, k), 20);
    for (int k = 1; k <= 240; k += 5) same(SeedBefore(2047, k), 20);
}

// The double-product form of u against the integer form: the states around
// powers of two, the double-rounding states (which it must refuse), and a
// million spread over the range.
TEST(UniformSums, ProductFormAgreesOrRefuses) {
    auto check = [](int64_t x) {
        double u;
        if (!UniformFromProduct(static_cast<uint64_t>(x), u)) return;
        ASSERT_TRUE(SameBits(static_cast<long double>(u), FromUnits(UniformUnits(static_cast<uint64_t>(x)))))
            << "state " << x;
    };
    for (int b = 11; b <= 30; ++b)
        for (int64_t x = (int64_t{1} << b) - 300; x <= (int64_t{1} << b) + 300; ++x)
            if (x >= 2048 && x <= kModulus - 1) check(x);
    for (int64_t x : kDoubleRoundingStates) {
        double u;
        EXPECT_FALSE(UniformFromProduct(static_cast<uint64_t>(x), u)) << x;
    }
    uint64_t s = 17;
    for (int i = 0; i < 1000000; ++i) check(2048 + static_cast<int64_t>(Lcg(s) % (kModulus - 1 - 2048)));
}

namespace {

int64_t PowerMod(int64_t base, int64_t exponent) {
    int64_t result = 1;
    for (base %= kModulus; exponent > 0; exponent >>= 1) {
        if (exponent & 1) result = result * base % kModulus;
        base = base * base % kModulus;
    }
    return result;
}

}  // namespace

// The state sums that the threshold decisions give out, for every block
// length: each is the sum of its draw's twelve generator states walked one
// by one, whatever lanes the vector form lays them in (a group of at most
// four draws adds six states a lane in two halves). Seeds that put a state
// below 2048 into any one draw, also one of the upper half-lanes, are
// declined by the vector form as by the walk.
TEST(UniformSums, StateSumsOfEveryBlockLength) {
    uint64_t s = 4242;
    const auto next_random = [&s] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return s >> 33;
    };
    const SumBound bound[2] = {MakeSumBound(uint64_t{6} << 59), MakeSumBound(uint64_t{6} << 59)};
    for (int i = 0; i < 6000; ++i) {
        const int32_t count = 1 + i % 20;
        int64_t seed = 1 + static_cast<int64_t>(next_random() % 2147483646);
        if (i % 3 == 0) {
            // A small state (1..4095) at a chosen place of a chosen draw.
            const int64_t place = 12 * static_cast<int64_t>(next_random() % count) + 1 +
                                  static_cast<int64_t>(next_random() % 12);
            const int64_t small = 1 + static_cast<int64_t>(next_random() % 4095);
            seed = small * PowerMod(16807, kModulus - 1 - place) % kModulus;
        }
        int64_t expected[20];
        bool small_state = false;
        int64_t x = seed;
        for (int32_t k = 0; k < count; ++k) {
            expected[k] = 0;
            for (int j = 0; j < 12; ++j) {
                x = x * 16807 % kModulus;
                small_state = small_state || x < 2048;
                expected[k] += x;
            }
        }
        uint32_t at_least;
        int32_t next;
        int64_t sums[24];
        const bool formed = TwelveUniformSumsAtLeast(static_cast<int32_t>(seed), count, bound, 0, at_least,
                                                     next, sums);
        ASSERT_EQ(formed, !small_state) << "seed " << seed << " count " << count;
        if (!formed) continue;
        EXPECT_EQ(next, x);
        for (int32_t k = 0; k < count; ++k) ASSERT_EQ(sums[k], expected[k]) << "seed " << seed << " draw " << k;
    }
}
