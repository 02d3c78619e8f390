/*
 * Checks the six-byte real: how Store6 rounds and where its range ends, the bytes that Real6Bytes
 * lays out, and the conversions to 32-bit integers. Values too large are expected to end the
 * process with status 205 or 207, so those cases run as death tests.
 */
#include "control/parameters.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Real6, RoundsToFortyBitsHalfAwayFromZero) {
    const long double ulp = std::ldexp(1.0L, -39);  // unit of the 40th bit at 1.0
    EXPECT_EQ(Store6(1.0L + ulp / 2).v, 1.0L + ulp);
    EXPECT_EQ(Store6(-(1.0L + ulp / 2)).v, -(1.0L + ulp));
    EXPECT_EQ(Store6(1.0L + ulp / 2 - std::ldexp(1.0L, -63)).v, 1.0L);
    EXPECT_EQ(Store6(2.0L - ulp / 2).v, 2.0L);  // carry into the exponent
    // 0.1 lies between 2^-4 and 2^-3, so its 40th bit is worth 2^-43.
    EXPECT_EQ(Store6(0.1L).v, std::ldexp(std::nearbyintl(std::ldexp(0.1L, 43)), -43));
}

TEST(Real6, RangeLimits) {
    EXPECT_EQ(Store6(1E-45L).v, 0.0L);
    EXPECT_EQ(Store6(std::ldexp(1.0L, -128)).v, std::ldexp(1.0L, -128));
    EXPECT_EQ(Store6(std::ldexp(1.0L, -129)).v, 0.0L);
    EXPECT_EXIT(Store6(1E39L), testing::ExitedWithCode(205), "status 205");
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
    // Ties go to the even neighbour here, while Store6 rounds them away from zero.
    EXPECT_EQ(RoundToInt32(2.5L), 2);
    EXPECT_EQ(RoundToInt32(3.5L), 4);
    EXPECT_EQ(RoundToInt32(-2.5L), -2);
    EXPECT_EQ(TruncToInt32(-2.7L), -2);
    EXPECT_EQ(RoundToInt32(2147483647.4L), 2147483647);
    EXPECT_EXIT(RoundToInt32(2147483647.5L), testing::ExitedWithCode(207), "status 207");
    EXPECT_EXIT(TruncToInt32(2147483648.0L), testing::ExitedWithCode(207), "status 207");
}
