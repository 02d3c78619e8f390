#include "base/parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/stop_status_test.h"

#include <cmath>

TEST(Real6, RoundsToFortyBitsHalfAwayFromZero) {
    const long double ulp = std::ldexp(1.0L, -39);  // unit of the 40th bit at 1.0
    EXPECT_EQ(Store6(1.0L + ulp / 2).v, 1.0L + ulp);
    EXPECT_EQ(Store6(-(1.0L + ulp / 2)).v, -(1.0L + ulp));
    EXPECT_EQ(Store6(1.0L + ulp / 2 - std::ldexp(1.0L, -63)).v, 1.0L);
    EXPECT_EQ(Store6(2.0L - ulp / 2).v, 2.0L);  // carry into the exponent
    EXPECT_EQ(Store6(0.1L).v, std::ldexp(std::nearbyintl(std::ldexp(0.1L, 43)), -43));
}

TEST(Real6, RangeLimits) {
    EXPECT_EQ(Store6(1E-45L).v, 0.0L);
    EXPECT_EQ(Store6(std::ldexp(1.0L, -128)).v, std::ldexp(1.0L, -128));
    EXPECT_EQ(Store6(std::ldexp(1.0L, -129)).v, 0.0L);
    EXPECT_EQ(stop_test::StopStatusOf([&] { Store6(1E39L); }), 205);
}

TEST(Real6, Bytes) {
    unsigned char b[6];
    Real6Bytes(Store6(1.0L), b);
    EXPECT_EQ(b[0], 129);
    for (int i = 1; i < 6; ++i) EXPECT_EQ(b[i], 0);
    Real6Bytes(Store6(-1.5L), b);
    EXPECT_EQ(b[0], 129);
    EXPECT_EQ(b[5], 0xC0);
}

TEST(Real6, IntegerConversions) {
    EXPECT_EQ(RoundToInt32(2.5L), 2);
    EXPECT_EQ(RoundToInt32(3.5L), 4);
    EXPECT_EQ(RoundToInt32(-2.5L), -2);
    EXPECT_EQ(TruncToInt32(-2.7L), -2);
    EXPECT_EQ(RoundToInt32(2147483647.4L), 2147483647);
    EXPECT_EQ(stop_test::StopStatusOf([&] { RoundToInt32(2147483647.5L); }), 207);
    EXPECT_EQ(stop_test::StopStatusOf([&] { TruncToInt32(2147483648.0L); }), 207);
}

// The rounding without nearbyintl gives nearbyintl's integer for every
// value that converts: the halves (to even), the bounds, values just off a
// half, and random values of every size in range.
TEST(Real6, RoundToInt32IsNearbyint) {
    std::vector<long double> xs = {0.0L, -0.0L, 0.5L, -0.5L, 1.5L, -1.5L, 0.49999999999L,
                                   2147483647.0L, 2147483647.5L - 0x1p-32L, -2147483648.0L,
                                   -2147483648.5L, 1e-300L, -1e-300L};
    uint64_t state = 88172645463325252ULL;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 200000; ++i) {
        const int64_t k = static_cast<int64_t>(next() % 4294967296ULL) - 2147483648LL;
        xs.push_back(static_cast<long double>(k) + 0.5L);           // a half
        xs.push_back(static_cast<long double>(k) + 0.5L - 0x1p-30L);  // just below it
        xs.push_back(static_cast<long double>(k) + 0.5L + 0x1p-30L);  // just above it
        // Any size: a random significand scaled by 2^-40 .. 2^31.
        const long double m = static_cast<long double>(next() >> 11) * 0x1p-53L;
        const int e = static_cast<int>(next() % 72) - 40;
        xs.push_back((next() & 1 ? -1 : 1) * ldexpl(m, e));
    }
    for (const long double x : xs) {
        const long double r = nearbyintl(x);
        if (!(r >= -2147483648.0L && r <= 2147483647.0L)) continue;
        ASSERT_EQ(RoundToInt32(x), static_cast<int32_t>(r)) << static_cast<double>(x);
    }
}

namespace {

// Independent rounding: scale the magnitude to [2^39, 2^40), add one half
// and drop the fraction (exact in extended), scale back.
long double ReferenceRound(long double x) {
    if (x == 0.0L) return 0.0L;
    const int e = std::ilogb(x);
    const long double scaled = std::ldexp(std::fabs(x), 39 - e);
    const long double r = std::ldexp(std::floor(scaled + 0.5L), e - 39);
    if (r < std::ldexp(1.0L, -128)) return 0.0L;
    return std::signbit(x) ? -r : r;
}

uint64_t NextRandom(uint64_t& s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

}  // namespace

TEST(Real6, MatchesAnIndependentRoundingOverTheWholeRange) {
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 1200000; ++i) {
        uint64_t mant = NextRandom(seed) | (uint64_t{1} << 63);
        switch (i % 6) {
            case 1: mant = (mant & ~uint64_t{0xFFFFFF}) | 0x800000; break;  // exact tie
            case 2: mant = (mant & ~uint64_t{0xFFFFFF}) | 0x7FFFFF; break;  // just below a tie
            case 3: mant |= 0xFFFFFFFFFF000000ull; break;                   // carry into the exponent
            case 4: mant &= ~uint64_t{0xFFFFFF}; break;                     // already 40 bits
            case 5: mant = (mant & ~uint64_t{0xFFFFFF}) | 0x800001; break;  // just above a tie
            default: break;
        }
        const int e = static_cast<int>(NextRandom(seed) % 262) - 135;  // 2^-135 .. 2^126
        long double x = std::ldexp(static_cast<long double>(mant), e - 63);
        if (NextRandom(seed) & 1) x = -x;
        const long double want = ReferenceRound(x);
        if (std::fabs(want) >= std::ldexp(1.0L, 127)) continue;  // overflow, tested above
        ASSERT_EQ(Store6(x).v, want) << "mantissa " << mant << " exponent " << e;
    }
}
