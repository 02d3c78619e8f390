// The fixed-point text is snprintf's "%.*f" byte for byte: random values of
// every magnitude, exact ties of every number of decimals, values just
// either side of them, signed zeros and the values handed to snprintf.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "base/fixed_text.h"

namespace {

std::string Printf(double value, int decimals) {
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

TEST(FixedText, IsPrintfsTextForRandomValues) {
    std::mt19937_64 rng(20);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 56);
    for (int n = 0; n < 400000; ++n) {
        const double v = std::ldexp(mantissa(rng), exponent(rng));
        const int d = n % 10;
        ASSERT_EQ(FixedText(v, d), Printf(v, d)) << std::hexfloat << v << " with " << d;
    }
    // Random bit patterns: every exponent, subnormals among them.
    for (int n = 0; n < 200000; ++n) {
        const std::uint64_t bits = rng();
        double v = 0.0;
        std::memcpy(&v, &bits, sizeof v);
        const int d = n % 10;
        ASSERT_EQ(FixedText(v, d), Printf(v, d)) << std::hexfloat << v << " with " << d;
    }
}

TEST(FixedText, RoundsTiesToEvenAndKeepsTheSign) {
    // k / 2^j with few bits: exact ties at many decimals, and their neighbours.
    for (int d = 0; d <= 9; ++d)
        for (int j = 1; j <= 12; ++j)
            for (int k = -4099; k <= 4099; k += 3) {
                const double v = std::ldexp(static_cast<double>(k), -j);
                for (const double w : {v, std::nextafter(v, 1e300), std::nextafter(v, -1e300)})
                    ASSERT_EQ(FixedText(w, d), Printf(w, d)) << std::hexfloat << w << " with " << d;
            }
    const double cases[] = {0.0, -0.0, 0.5, 1.5, 2.5, -0.5, 0.125, 0.375, -1e-12, 1e-300,
                            9007199254740991.0, -9007199254740991.0, 9007199254740992.0, 1e300,
                            4503599627370496.0, 4503599627370497.0, -6755399441055745.0,
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(), 359.9999995, 86400.0005,
                            0.0000005, 0.0000015, 0.0000025};
    for (const double v : cases)
        for (int d = 0; d <= 12; ++d) EXPECT_EQ(FixedText(v, d), Printf(v, d)) << v << " with " << d;
}

}  // namespace
