#include "engine/checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

std::string Fixed(long double x) {
    char text[kFixedTextSize];
    const int n = FormatFixed15_7(x, text);
    EXPECT_EQ(n, static_cast<int>(std::string(text).size()));
    return text;
}

struct FixedCase {
    long double value;
    const char* text;
};

TEST(FixedFormat, RoundsHalfAwayFromZeroOnTheExactValue) {
    const FixedCase cases[] = {
        {0.0L, "      0.0000000"},
        {-0.0L, "      0.0000000"},
        {1.0L, "      1.0000000"},
        {0.5L, "      0.5000000"},
        {1.0L / 256.0L, "      0.0039063"},   // 0.00390625: a tie, away from zero
        {3.0L / 256.0L, "      0.0117188"},   // 0.01171875
        {-1.0L / 256.0L, "     -0.0039063"},
        {std::ldexp(1.0L, -25), "      0.0000000"},  // 2.98e-8
        {std::ldexp(1.0L, -24), "      0.0000001"},  // 5.96e-8
        {std::ldexp(1.0L, -128), "      0.0000000"},
        {-1E-9L, "      0.0000000"},
        {0.99999995L, "      1.0000000"},
        {0.1L, "      0.1000000"},
        {123.4567891L, "    123.4567891"},
        {12345678.0L, "12345678.0000000"},   // longer than the field: written in full
        {std::ldexp(1.0L, 100), "1267650600228229401496703205376.0000000"},
        {std::ldexp(1.0L, 126), "85070591730234615865843651857942052864.0000000"},
    };
    for (const FixedCase& c : cases) EXPECT_EQ(Fixed(c.value), c.text) << static_cast<double>(c.value);
}

TEST(FixedFormat, StoredTiesOfBinaryFractions) {
    // k / 2^8 for every k: the printed value is the exact value rounded
    // half away from zero, checked against integer arithmetic.
    for (int k = 0; k <= 256; ++k) {
        const long long scaled = (k * 10000000LL * 2 + 256) / 512;  // round half up
        char want[32];
        std::snprintf(want, sizeof want, "%7lld.%07lld", scaled / 10000000, scaled % 10000000);
        EXPECT_EQ(Fixed(static_cast<long double>(k) / 256.0L), want) << k;
    }
}

}  // namespace
