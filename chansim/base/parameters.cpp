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
    const long double r = std::nearbyintl(x);  // halves to even in the default mode
    if (r < -2147483648.0L || r > 2147483647.0L) RaiseStop(kInvalidOperation);
    return static_cast<int32_t>(r);
}

int32_t TruncToInt32(long double x) {
    if (!(x > -2147483649.0L && x < 2147483648.0L)) RaiseStop(kInvalidOperation);
    return static_cast<int32_t>(std::truncl(x));
}
