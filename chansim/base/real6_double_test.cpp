// Additions of stored values in double against Store6 of the extended sum.
#include "base/real6_double.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

bool SameBits(long double a, long double b) { return std::memcmp(&a, &b, 10) == 0; }

uint64_t Lcg(uint64_t& s) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return s >> 11;
}

// A stored value with a random 40-bit mantissa, sign and exponent in
// [lo, hi].
long double RandomStored(uint64_t& s, int lo, int hi) {
    const uint64_t m = (Lcg(s) & ((uint64_t{1} << 39) - 1)) | (uint64_t{1} << 39);
    const int e = lo + static_cast<int>(Lcg(s) % static_cast<uint64_t>(hi - lo + 1));
    const long double v = std::ldexp(static_cast<long double>(m), e - 39);
    return (Lcg(s) & 1) ? -v : v;
}

// Either the double path agrees with the extended store, or it is in doubt.
// Returns whether it was in doubt.
bool CheckSum(long double a, long double b) {
    uint64_t doubt = 0;
    const double fast = StoredSum(static_cast<double>(a), static_cast<double>(b), doubt);
    if (doubt != 0) return true;
    const long double ref = Store6(a + b).v;
    EXPECT_TRUE(SameBits(static_cast<long double>(fast), ref))
        << std::hexfloat << a << " + " << b << " gave " << fast << " not " << ref;
    return false;
}

}  // namespace

// Pairs of like and unlike size: exponent gaps of 0 to 60 bits, so that the
// exact sum fits the double, only the extended format, or neither.
TEST(StoredSum, RandomPairsAgreeWithTheExtendedStore) {
    uint64_t s = 4242;
    int doubts = 0;
    for (int gap = 0; gap <= 60; gap += 3) {
        for (int i = 0; i < 20000; ++i) {
            const long double a = RandomStored(s, -5, 5);
            const long double b = RandomStored(s, -5 - gap, 5 - gap);
            doubts += CheckSum(a, b);
            doubts += CheckSum(b, a);
        }
    }
    // Doubt is rare: only inexact sums that land on a midpoint.
    EXPECT_LT(doubts, 20000 * 21 * 2 / 1000);
}

// True ties (an exact 41-bit sum) round away from zero without doubt;
// sums near powers of two carry into the exponent correctly.
TEST(StoredSum, TiesAndBinadeEdges) {
    const long double ulp = 0x1p-39L;  // 40-bit unit at 1
    struct Case {
        long double a, b;
    };
    const Case cases[] = {
        {1.0L, ulp / 2},                        // tie above 1: up to 1 + ulp
        {-1.0L, -ulp / 2},                      // tie below -1
        {1.0L + ulp, ulp / 2},                  // tie from an odd mantissa
        {2.0L - ulp / 2, ulp / 4},              // tie just under 2: carries to 2
        {2.0L - ulp / 2, -ulp / 4},             // tie below that
        {0x1.fffffffffep0L, 0x1p-40L},          // carry over the top
        {1.0L, -ulp / 4},                       // tie below 1, finer grid
        {0.75L, 0.75L},                         // exact
        {1.0L, -1.0L},                          // exact zero
        {0x1.8p-80L, -0x1.7fffffffffp-80L},     // tiny difference, in range
        {0x1p125L, 0x1.fffffffffcp124L},        // near the top of the range
    };
    for (const Case& c : cases) EXPECT_FALSE(CheckSum(c.a, c.b)) << std::hexfloat << c.a << " " << c.b;
}

// An inexact sum that lands on a midpoint in double: the extended sum lands
// on it too (and rounds away), the exact value lies below it. The double
// path must decline rather than guess.
TEST(StoredSum, InexactMidpointIsInDoubt) {
    const long double a = 1.0L;
    const long double b = 0x1p-40L - 0x1p-79L;  // 40 bits: 1.11..1 times 2^-41
    ASSERT_TRUE(SameBits(Store6(b).v, b));
    uint64_t doubt = 0;
    StoredSum(static_cast<double>(a), static_cast<double>(b), doubt);
    EXPECT_NE(doubt, 0u);
    // The extended store goes up: the double path could not have known.
    EXPECT_TRUE(SameBits(Store6(a + b).v, 1.0L + 0x1p-39L));
}

// Results outside the stored range are left to the extended path: a
// difference below 2^-128, a sum above the largest value.
TEST(StoredSum, OutOfRangeIsInDoubt) {
    uint64_t doubt = 0;
    StoredSum(0x1.0000000002p-100, -0x1p-100, doubt);  // 2^-138
    EXPECT_NE(doubt, 0u);
    doubt = 0;
    StoredSum(0x1.fffffffffep126, 0x1.fffffffffep126, doubt);
    EXPECT_NE(doubt, 0u);
    doubt = 0;
    StoredSum(0x1p-128, 0x0p0, doubt);  // the smallest value itself
    EXPECT_EQ(doubt, 0u);
}

// Blocks of stored sums (eight at a time where the processor allows)
// against the one-by-one form and the extended store, with inexact
// midpoints and out-of-range results among them at every place.
TEST(StoredSum, BlocksAgreeWithOneByOne) {
    uint64_t s = 91;
    for (int trial = 0; trial < 3000; ++trial) {
        const int32_t count = 1 + trial % 32;
        double a[32], b[32], fast[32], slow[32];
        for (int32_t i = 0; i < count; ++i) {
            const int kind = static_cast<int>(Lcg(s) % 10);
            if (kind == 0) {
                a[i] = 1.0;
                b[i] = 0x1p-40 - 0x1p-79;  // inexact midpoint
            } else if (kind == 1) {
                a[i] = 0x1.0000000002p-100;
                b[i] = -0x1p-100;  // below the range
            } else if (kind == 2) {
                a[i] = 0.5;
                b[i] = -0.5;  // zero
            } else {
                a[i] = static_cast<double>(RandomStored(s, -5, 5));
                b[i] = static_cast<double>(RandomStored(s, -5 - kind * 4, 5 - kind * 4));
            }
        }
        const uint32_t d_fast = StoredSums(a, b, count, fast);
        const uint32_t d_slow = StoredSumsOneByOne(a, b, count, slow);
        ASSERT_EQ(d_fast, d_slow) << trial;
        for (int32_t i = 0; i < count; ++i) {
            if ((d_fast >> i) & 1) continue;
            ASSERT_EQ(DoubleBits(fast[i]), DoubleBits(slow[i])) << trial << " " << i;
            const long double ref = Store6(static_cast<long double>(a[i]) + b[i]).v;
            ASSERT_TRUE(SameBits(static_cast<long double>(fast[i]), ref)) << trial << " " << i;
        }
    }
}

#if defined(__x86_64__)
// The SSE2 form of the stored sum against the plain one, bit for bit, doubt
// for doubt, with garbage in the unused upper lane.
TEST(StoredSum, Sse2FormAgrees) {
    uint64_t s = 5151;
    const double edge_a[] = {1.0, 0x1.0000000002p-100, 0.5, 0x1.fffffffffep126, -1.0, 0x1p-128};
    const double edge_b[] = {0x1p-40 - 0x1p-79, -0x1p-100, -0.5, 0x1.fffffffffep126, -0x1p-40, 0.0};
    for (int i = 0; i < 200000 + 6; ++i) {
        double a, b;
        if (i < 6) {
            a = edge_a[i];
            b = edge_b[i];
        } else {
            a = static_cast<double>(RandomStored(s, -5, 5));
            b = static_cast<double>(RandomStored(s, -5 - i % 60, 5 - i % 60));
        }
        uint64_t doubt = 0;
        const double plain = StoredSum(a, b, doubt);
        __m128i doubt2 = _mm_setzero_si128();
        const __m128d junk = _mm_castsi128_pd(_mm_set_epi64x(static_cast<int64_t>(Lcg(s)), 0));
        const __m128d av = _mm_move_sd(junk, _mm_set_sd(a));
        const __m128d bv = _mm_move_sd(_mm_castsi128_pd(_mm_set_epi64x(-1, 0)), _mm_set_sd(b));
        const double sse = _mm_cvtsd_f64(StoredSumSse2(av, bv, doubt2));
        ASSERT_EQ(doubt != 0, _mm_movemask_epi8(doubt2) != 0) << i;
        if (doubt == 0) {
            ASSERT_EQ(DoubleBits(plain), DoubleBits(sse)) << i;
        }
    }
}
#endif
