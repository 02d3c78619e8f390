// The twelve-uniform sum in integers; see uniform_sums.h for why it stores
// the same values as the extended-precision loop.
#include "coding/uniform_sums.h"

#include <array>

#include "control/cpu_dispatch.h"

namespace {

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

}  // namespace

void TwelveStates(int32_t seed, int32_t state[12]) {
    for (int k = 0; k < 12; ++k) state[k] = static_cast<int32_t>(MulMod(static_cast<uint64_t>(seed), kJump[k]));
}

uint64_t UniformUnits(uint64_t x) { return UniformUnitsInline(x); }

uint64_t StoreUnits(uint64_t s) { return StoreUnitsInline(s); }

// Every u >= 2^-20 (2^39 units), so from the second draw on the running sum
// is at least 2^40 units and StoreUnits applies; the sum of twelve draws of
// at most 1.0000000264 stays below 16 = 2^63 units. The first partial sum
// is the first draw itself, already a stored value.
CHANSIM_CPU_CLONES
bool TwelveUniformSum(int32_t seed, uint64_t& sum_units, int32_t& next) {
    if (seed < 1 || seed > 2147483646) return false;
    const uint64_t s = static_cast<uint64_t>(seed);
    uint64_t x[12];
    uint64_t smallest = ~uint64_t{0};
    for (int k = 0; k < 12; ++k) {
        x[k] = MulMod(s, kJump[k]);
        smallest = x[k] < smallest ? x[k] : smallest;
    }
    if (smallest < 2048) return false;
    uint64_t sum = UniformUnitsInline(x[0]);
    for (int k = 1; k < 12; ++k) sum = StoreUnitsInline(sum + UniformUnitsInline(x[k]));
    sum_units = sum;
    next = static_cast<int32_t>(x[11]);
    return true;
}
