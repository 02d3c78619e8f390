#include "base/fixed_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

constexpr std::uint64_t POW10[10] = {1,      10,      100,      1000,      10000,
                                     100000, 1000000, 10000000, 100000000, 1000000000};

void AppendPrintf(std::string& out, double value, int decimals) {
    char text[400];
    const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (n > 0 && n < static_cast<int>(sizeof text)) out.append(text, static_cast<std::size_t>(n));
    else out += std::to_string(value);
}

}  // namespace

// Why this is printf's text: |value| = m 2^e exactly, with m < 2^53 an
// integer (frexp and ldexp by 53 are exact), so |value| 10^d = m 10^d 2^e,
// and m 10^d < 2^83 is held exactly in 128 bits. For e < 0 its whole part
// is the product shifted right by -e and the rest, against half of 2^-e,
// decides the rounding exactly, ties going to the even digit as glibc's
// printf does. For e = 0 the value is whole; e > 0 (|value| >= 2^53) is left
// to snprintf.
void AppendFixed(std::string& out, double value, int decimals) {
    if (decimals < 0 || decimals > 9 || !std::isfinite(value) || !(std::fabs(value) < 9007199254740992.0)) {
        AppendPrintf(out, value, decimals);
        return;
    }
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(value), &exponent);
    const auto m = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int shift = 53 - exponent;  // >= 0 below 2^53
    using U128 = unsigned __int128;
    const U128 scaled = static_cast<U128>(m) * POW10[decimals];
    U128 q = 0;
    if (shift == 0) {
        q = scaled;  // a whole number
    } else if (shift < 128) {
        q = scaled >> shift;
        const U128 rest = scaled - (q << shift);
        const U128 half = static_cast<U128>(1) << (shift - 1);
        if (rest > half || (rest == half && (q & 1) != 0)) ++q;
    }  // else the value is below 2^-74: it rounds to zero
    const auto whole = static_cast<std::uint64_t>(q / POW10[decimals]);
    auto part = static_cast<std::uint64_t>(q % POW10[decimals]);
    char text[48];
    int n = sizeof text;
    for (int k = 0; k < decimals; ++k) {
        text[--n] = static_cast<char>('0' + part % 10);
        part /= 10;
    }
    if (decimals > 0) text[--n] = '.';
    std::uint64_t w = whole;
    do {
        text[--n] = static_cast<char>('0' + w % 10);
        w /= 10;
    } while (w != 0);
    if (std::signbit(value)) text[--n] = '-';
    out.append(text + n, sizeof text - static_cast<std::size_t>(n));
}

std::string FixedText(double value, int decimals) {
    std::string text;
    AppendFixed(text, value, decimals);
    return text;
}
