// The shared pieces of the twelve-uniform sums: the generator's constants,
// the exact integer forms of one draw and of one store, and the multiplier
// tables of the vector kernels. Used by uniform_sums.cpp (the scalar forms
// and the choice of kernel) and by one file per instruction set
// (uniform_sums_avx2.cpp, uniform_sums_avx512.cpp); see uniform_sums.h for
// why every form stores the same values as the extended-precision loop.
#pragma once

#include <array>
#include <cstdint>

#include "random/uniform_sums.h"

namespace uniform_sums_detail {

constexpr uint64_t kModulus = 2147483647;  // 2^31 - 1

// 16807^k mod (2^31 - 1) for k = 1..12: state k after a seed is the seed
// times the k-th multiplier, reduced once.
constexpr std::array<uint64_t, 12> JumpMultipliers() {
    std::array<uint64_t, 12> m{};
    uint64_t a = 1;
    for (int k = 0; k < 12; ++k) {
        a = a * 16807 % kModulus;
        m[k] = a;
    }
    return m;
}
constexpr std::array<uint64_t, 12> kJump = JumpMultipliers();

// 16807^n mod (2^31 - 1) for n = 0..12 * kMaxBlockDraws.
constexpr std::array<uint64_t, 12 * kMaxBlockDraws + 1> BlockPowers() {
    std::array<uint64_t, 12 * kMaxBlockDraws + 1> p{};
    p[0] = 1;
    for (int i = 1; i <= 12 * kMaxBlockDraws; ++i) p[i] = p[i - 1] * 16807 % kModulus;
    return p;
}
constexpr std::array<uint64_t, 12 * kMaxBlockDraws + 1> kBlockPowers = BlockPowers();
inline uint64_t BlockJump(int n) { return kBlockPowers[n]; }

// The 64-bit mantissa of the extended constant 4.656613E-10, which lies in
// [2^-31, 2^-30): the constant is kUniformMantissa * 2^-94 exactly.
constexpr long double kUniformScale = 4.656613E-10L;
static_assert(kUniformScale >= 0x1p-31L && kUniformScale < 0x1p-30L);
constexpr uint64_t kUniformMantissa = static_cast<uint64_t>(kUniformScale * 0x1p94L);
static_assert(static_cast<long double>(kUniformMantissa) == kUniformScale * 0x1p94L);

// seed * m mod (2^31 - 1) for seed, m in 1..2^31 - 2: the product is below
// 2^62; with 2^31 = 1 modulo 2^31 - 1 it folds to its low 31 bits plus
// the rest, which is below 2 * (2^31 - 1), so one subtraction reduces it.
// The result is never 0, since 2^31 - 1 is prime.
inline uint64_t MulMod(uint64_t seed, uint64_t m) {
    const uint64_t p = seed * m;
    uint64_t r = (p & kModulus) + (p >> 31);
    if (r >= kModulus) r -= kModulus;
    return r;
}

// Exact product P = x * kUniformMantissa (below 2^95; the value is
// P * 2^-94). With x >= 2048 = 2^11, P >= 2^74, so its top word is not
// zero and the extended rounding drops d = bits(P) - 64 >= 11 bits:
// q = P rounded to 64 bits, ties to even (a carry out of the top bit gives
// 2^63 with one more dropped bit). The 40-bit store then rounds q half
// away from zero at its bit 24: t = floor(q / 2^23), (t + 1) / 2 is the
// 40-bit mantissa (2^40 when it carries), worth 2^(24 + d - 94) each, that
// is 2^(d - 11) units of 2^-59, a whole number since d >= 11.
inline uint64_t UniformUnitsInline(uint64_t x) {
    const unsigned __int128 product = static_cast<unsigned __int128>(x) * kUniformMantissa;
    const uint64_t top = static_cast<uint64_t>(product >> 64);
    const int dropped = 64 - __builtin_clzll(top);  // top != 0, see above
    uint64_t q = static_cast<uint64_t>(product >> dropped);
    const uint64_t rest = static_cast<uint64_t>(product) & ((uint64_t{1} << dropped) - 1);
    const uint64_t half = uint64_t{1} << (dropped - 1);
    int d = dropped;
    // Formed without a branch: which way the rest goes is as good as random.
    q += static_cast<uint64_t>(rest > half) | (static_cast<uint64_t>(rest == half) & q);
    if (q == 0) {  // carried out of the top bit
        q = uint64_t{1} << 63;
        ++d;
    }
    const uint64_t mantissa40 = ((q >> 23) + 1) >> 1;
    return mantissa40 << (d - 11);
}

// Half away from zero at 40 significant bits of s, 2^40 <= s < 1.5 * 2^62: add
// half a unit of the 40th bit and clear the bits below it. The sum stays
// below 2^63, so nothing overflows, and a carry into a new top bit
// leaves a power of two, which has 40 bits too.
inline uint64_t StoreUnitsInline(uint64_t s) {
    const int drop = 64 - __builtin_clzll(s) - 40;  // s != 0, drop >= 1
    const uint64_t unit = uint64_t{1} << drop;
    return (s + (unit >> 1)) & ~(unit - 1);
}


// 16807^i mod (2^31 - 1) for the states of consecutive draws laid out for
// the lanes: entry (g * 12 + k) * 4 + j is the multiplier of state k + 1 of
// draw 4 g + j, that is 16807^(12 (4 g + j) + k + 1), for up to 20 draws.
struct BlockMultipliers {
    uint64_t m[kMaxBlockDraws / 4 * 12 * 4];
};
constexpr BlockMultipliers MakeBlockMultipliers() {
    BlockMultipliers t{};
    uint64_t power[12 * kMaxBlockDraws + 1] = {};
    power[0] = 1;
    for (int i = 1; i <= 12 * kMaxBlockDraws; ++i) power[i] = power[i - 1] * 16807 % kModulus;
    for (int g = 0; g < kMaxBlockDraws / 4; ++g)
        for (int k = 0; k < 12; ++k)
            for (int j = 0; j < 4; ++j) t.m[(g * 12 + k) * 4 + j] = power[12 * (4 * g + j) + k + 1];
    return t;
}
constexpr BlockMultipliers kBlockJump = MakeBlockMultipliers();

#if defined(__x86_64__) && defined(__GNUC__)
// The vector kernels, each in the file of its instruction set. They decline
// (false) where their lanes cannot give the scalar form's values; the
// caller then takes the scalar form.
bool TwelveUniformSumAvx2(int32_t seed, uint64_t& sum_units, int32_t& next);
bool TwelveUniformSumsBlockAvx2(int32_t seed, int32_t count, uint64_t sums[]);
bool TwelveUniformSumsBlockAvx512(int32_t seed, int32_t count, bool foresee, uint64_t sums[]);
// TwelveUniformSumsAtLeast's state sums, eight draws a vector: per draw k
// the sum of its twelve states into X[k], and false when a state of the
// block is below 2048.
bool StateSumsAvx512(int32_t seed, int32_t count, int64_t X[]);
// The state sums compared with the bounds (TwelveUniformSumsAtLeast):
// `at_least` where a sum is surely at least its bound, `between` where it
// is to be formed; false as StateSumsAvx512.
bool StateSumsComparedAvx512(int32_t seed, int32_t count, const int64_t below[2],
                             const int64_t from[2], uint32_t choice, int64_t X[],
                             uint32_t& at_least, uint32_t& between);
// StatesAtMost's mask, eight states a vector (count 1..32).
uint32_t StatesAtMostAvx512(uint64_t seed, int32_t count, int64_t limit);
#endif

}  // namespace uniform_sums_detail
