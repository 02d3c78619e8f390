#include "base/parameters.h"

#include <cmath>
#include <cstring>

#include "base/stops.h"

namespace {

// The x87 extended format: 64-bit mantissa with explicit integer bit,
// then 15-bit exponent (bias 16383) and sign.
constexpr int kExtendedBias = 16383;
constexpr int kDroppedBits = 64 - 40;

}  // namespace

Real6 Store6Slow(long double x) {
    if (std::isnan(x)) RaiseStop(kInvalidOperation);
    if (std::isinf(x)) RaiseStop(kFloatOverflow);
    if (x == 0.0L) return Real6{0.0};
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &x, sizeof x);
    uint64_t mant;
    uint16_t sign_exp;
    std::memcpy(&mant, raw, 8);
    std::memcpy(&sign_exp, raw + 8, 2);
    int exp = sign_exp & 0x7fff;
    if (exp == 0) return Real6{0.0};  // extended denormal: far below 2^-128
    // Half away from zero on the magnitude: add half a unit of the 40th
    // bit and drop the rest.
    uint64_t rounded = mant + (uint64_t{1} << (kDroppedBits - 1));
    if (rounded < mant) {  // carried out of the top bit
        rounded = uint64_t{1} << 63;
        ++exp;
    }
    rounded &= ~((uint64_t{1} << kDroppedBits) - 1);
    const int e2 = exp - kExtendedBias;
    if (e2 < -128) return Real6{0.0};
    if (e2 > 126) RaiseStop(kFloatOverflow);
    sign_exp = static_cast<uint16_t>((sign_exp & 0x8000) | exp);
    std::memcpy(raw, &rounded, 8);
    std::memcpy(raw + 8, &sign_exp, 2);
    long double r;
    std::memcpy(&r, raw, sizeof r);
    return Real6{static_cast<double>(r)};  // exact: 40 bits within range
}

void Real6Bytes(Real6 x, unsigned char out[6]) {
    std::memset(out, 0, 6);
    if (x.v == 0.0) return;
    const long double value = x;
    unsigned char raw[sizeof(long double)];
    std::memcpy(raw, &value, sizeof value);
    uint64_t mant;
    uint16_t sign_exp;
    std::memcpy(&mant, raw, 8);
    std::memcpy(&sign_exp, raw + 8, 2);
    const int e2 = (sign_exp & 0x7fff) - kExtendedBias;
    out[0] = static_cast<unsigned char>(e2 + 129);
    const uint64_t fraction = (mant << 1) >> (kDroppedBits + 1);  // 39 bits below the hidden one
    for (int i = 0; i < 5; ++i) out[1 + i] = static_cast<unsigned char>(fraction >> (8 * i));
    if (sign_exp & 0x8000) out[5] |= 0x80;
}

int32_t RoundToInt32(long double x) {
    if (!(x >= -2147483648.5L && x <= 2147483647.5L)) RaiseStop(kInvalidOperation);
    // x rounded to an integer, halves to even, as nearbyintl gives it in
    // the default rounding mode (the only mode the program runs in), without
    // nearbyintl's save and restore of the floating-point environment, most
    // of its cost. With |x| <= 2^31 + 1/2, x + 1.5 * 2^63 lies in
    // [2^63, 2^64), where the 64-bit significand has no fraction bit: the
    // addition rounds x to the nearest integer, a tie to the even one (the
    // constant is even, so the parity of the sum's last bit is the
    // integer's), and taking the constant away again is exact. Only the
    // inexact flag, which no stop reads, can differ. Checked against
    // nearbyintl over halves, bounds and random values in parameters_test.
    //
    // The integer is then read from the sum's significand (the first eight
    // bytes of the x87 extended format): 0xC000000000000000 + r, whose low
    // 32 bits are r in two's complement. This spares the conversion, which
    // switches the x87 rounding mode to truncation and back.
    const long double kShift = 0x1.8p63L;
    const long double sum = x + kShift;
    const long double r = sum - kShift;
    if (r < -2147483648.0L || r > 2147483647.0L) RaiseStop(kInvalidOperation);
    uint64_t significand;
    std::memcpy(&significand, &sum, sizeof significand);
    return static_cast<int32_t>(static_cast<uint32_t>(significand));
}

int32_t TruncToInt32(long double x) {
    if (!(x > -2147483649.0L && x < 2147483648.0L)) RaiseStop(kInvalidOperation);
    return static_cast<int32_t>(std::truncl(x));
}
