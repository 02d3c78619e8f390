// The twelve-uniform sum in integers; see uniform_sums.h for why it stores
// the same values as the extended-precision loop.
#include "random/uniform_sums.h"

#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// GCC 12's AVX-512 headers start some results from a vector that is set
// from itself, which its uninitialised-value warnings report at every use
// of those intrinsics here; every lane the code reads is set.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "base/cpu_dispatch.h"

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
bool TwelveUniformSumScalar(int32_t seed, uint64_t& sum_units, int32_t& next) {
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

CHANSIM_CPU_CLONES
bool UniformUnitsBlock(int32_t seed, int32_t count, uint64_t units[], int32_t& next) {
    if (seed < 1 || seed > 2147483646 || count < 1 || count > 12 * kMaxBlockDraws) return false;
    const uint64_t s = static_cast<uint64_t>(seed);
    uint64_t smallest = ~uint64_t{0};
    uint64_t x = 0;
    for (int32_t k = 0; k < count; ++k) {
        x = MulMod(s, kBlockPowers[k + 1]);
        smallest = x < smallest ? x : smallest;
        units[k] = x;
    }
    if (smallest < 2048) return false;
    for (int32_t k = 0; k < count; ++k) {
        double u;
        // u * 2^59 is a whole number below 2^61: converted exactly.
        units[k] = UniformFromProduct(units[k], u) ? static_cast<uint64_t>(static_cast<int64_t>(u * 0x1p59))
                                                   : UniformUnitsInline(units[k]);
    }
    next = static_cast<int32_t>(x);
    return true;
}

uint64_t SumOfDraws(const uint64_t u[12]) {
    uint64_t sum = u[0];
    for (int k = 1; k < 12; ++k) sum = StoreUnitsInline(sum + u[k]);
    return sum;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define CHANSIM_AVX2 __attribute__((target("avx2,bmi,bmi2,lzcnt")))

namespace {

// The twelve draws four at a time in 64-bit lanes, the same integer steps as
// MulMod and UniformUnitsInline:
// - the state: seed * m below 2^62, folded and reduced once;
// - the product x * kUniformMantissa, below 2^95, as high = x * m_hi +
//   (x * m_lo >> 32) (below 2^63) and low = the bottom 32 bits of x * m_lo,
//   from 32 x 32 -> 64-bit multiplies;
// - its length: high has 43 to 63 bits (P >= 2^74), found from the exponent
//   of high >> 11 (below 2^52) written exactly as a double, by putting it
//   into the fraction of 2^52 and subtracting 2^52; then d = bits(P) - 64
//   = bits(high) - 32 lies in 11..31, inside the low word;
// - q = P >> d, the rest below bit d, and the two roundings as in
//   UniformUnitsInline. A carry out of q (q = 0 afterwards) is flagged and
//   sends the whole draw to the scalar form.
// Returns false when a state is below 2048 or a carry was flagged.
CHANSIM_AVX2 bool DrawsAvx2(uint64_t seed, uint64_t x_out[12], uint64_t u_out[12]) {
    const __m256i seed4 = _mm256_set1_epi64x(static_cast<int64_t>(seed));
    const __m256i modulus = _mm256_set1_epi64x(static_cast<int64_t>(kModulus));
    const __m256i m_hi = _mm256_set1_epi64x(static_cast<int64_t>(kUniformMantissa >> 32));
    const __m256i m_lo = _mm256_set1_epi64x(static_cast<int64_t>(kUniformMantissa & 0xffffffffu));
    const __m256i low32 = _mm256_set1_epi64x(0xffffffff);
    const __m256i two52_bits = _mm256_set1_epi64x(0x4330000000000000);
    const __m256d two52 = _mm256_set1_pd(0x1p52);
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i smallest_state = _mm256_set1_epi64x(2048);
    __m256i bad = _mm256_setzero_si256();
    for (int j = 0; j < 3; ++j) {
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&kJump[4 * j]));
        const __m256i p = _mm256_mul_epu32(seed4, m);
        __m256i x = _mm256_add_epi64(_mm256_and_si256(p, modulus), _mm256_srli_epi64(p, 31));
        const __m256i over = _mm256_cmpgt_epi64(x, _mm256_sub_epi64(modulus, one));
        x = _mm256_sub_epi64(x, _mm256_and_si256(over, modulus));
        bad = _mm256_or_si256(bad, _mm256_cmpgt_epi64(smallest_state, x));

        const __m256i a = _mm256_mul_epu32(x, m_hi);
        const __m256i b = _mm256_mul_epu32(x, m_lo);
        const __m256i high = _mm256_add_epi64(a, _mm256_srli_epi64(b, 32));
        const __m256i low = _mm256_and_si256(b, low32);
        const __m256i top = _mm256_or_si256(_mm256_srli_epi64(high, 11), two52_bits);
        const __m256d top_value = _mm256_sub_pd(_mm256_castsi256_pd(top), two52);
        // floor(log2(high >> 11)) + 1023 in the exponent field; bits(high) =
        // that + 12, d = bits(high) - 32 = exponent field - 1023 - 20.
        const __m256i d = _mm256_sub_epi64(_mm256_srli_epi64(_mm256_castpd_si256(top_value), 52),
                                           _mm256_set1_epi64x(1043));
        const __m256i q0 = _mm256_or_si256(
            _mm256_sllv_epi64(high, _mm256_sub_epi64(_mm256_set1_epi64x(32), d)),
            _mm256_srlv_epi64(low, d));
        const __m256i bit_d = _mm256_sllv_epi64(one, d);
        const __m256i rest = _mm256_and_si256(low, _mm256_sub_epi64(bit_d, one));
        const __m256i half = _mm256_srli_epi64(bit_d, 1);
        const __m256i above = _mm256_cmpgt_epi64(rest, half);
        const __m256i tie_odd = _mm256_and_si256(_mm256_cmpeq_epi64(rest, half), _mm256_and_si256(q0, one));
        const __m256i inc = _mm256_or_si256(_mm256_and_si256(above, one), tie_odd);
        const __m256i q = _mm256_add_epi64(q0, inc);
        bad = _mm256_or_si256(bad, _mm256_cmpeq_epi64(q, _mm256_setzero_si256()));
        const __m256i m40 = _mm256_srli_epi64(_mm256_add_epi64(_mm256_srli_epi64(q, 23), one), 1);
        const __m256i u = _mm256_sllv_epi64(m40, _mm256_sub_epi64(d, _mm256_set1_epi64x(11)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&x_out[4 * j]), x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(&u_out[4 * j]), u);
    }
    return _mm256_testz_si256(bad, bad) != 0;
}

// The running sum with its rounding units known ahead: the exact running
// sum of the draws, formed beside the rounded one, gives the length that
// each rounded sum before its store is expected to have, so the chain of
// stores is two additions and a mask a step. Each step checks that the sum
// really has that length, in which case the step is StoreUnits itself;
// when any check fails (a sum at a power of two that the rounding crossed)
// it returns false and the plain chain is used.
}  // namespace

CHANSIM_AVX2 bool SumOfDrawsAhead(const uint64_t u[12], uint64_t& sum_units) {
    uint64_t exact = u[0];
    uint64_t sum = u[0];
    uint64_t ok = 1;
    for (int k = 1; k < 12; ++k) {
        exact += u[k];
        const int length = 64 - __builtin_clzll(exact);  // exact != 0
        const uint64_t unit = uint64_t{1} << (length - 40);
        const uint64_t t = sum + u[k];
        ok &= static_cast<uint64_t>((t >> (length - 1)) == 1);
        sum = (t + (unit >> 1)) & ~(unit - 1);
    }
    sum_units = sum;
    return ok != 0;
}

namespace {

CHANSIM_AVX2 bool TwelveUniformSumAvx2(int32_t seed, uint64_t& sum_units, int32_t& next) {
    if (seed < 1 || seed > 2147483646) return false;
    uint64_t x[12], u[12];
    if (!DrawsAvx2(static_cast<uint64_t>(seed), x, u)) return TwelveUniformSumScalar(seed, sum_units, next);
    uint64_t sum;
    if (!SumOfDrawsAhead(u, sum)) sum = SumOfDraws(u);
    sum_units = sum;
    next = static_cast<int32_t>(x[11]);
    return true;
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

// The twelve-draw sums of four consecutive Gaussian draws at once, one draw
// a lane: each state from the seed by its multiplier, u as in DrawsAvx2,
// and the running sum stored after each addition as in StoreUnitsInline,
// with the length of each sum t (2^40 <= t < 2^63) read from the exponent
// of t >> 11 written exactly as a double (below 2^52), as in DrawsAvx2.
// Returns false when a state is below 2048 or a rounding carried out of
// its word, in a lane of `used` (all ones in the lanes of the block's draws).
CHANSIM_AVX2 bool FourSumsAvx2(uint64_t seed, int group, __m256i used, __m256i& sums) {
    const __m256i seed4 = _mm256_set1_epi64x(static_cast<int64_t>(seed));
    const __m256i modulus = _mm256_set1_epi64x(static_cast<int64_t>(kModulus));
    const __m256i m_hi = _mm256_set1_epi64x(static_cast<int64_t>(kUniformMantissa >> 32));
    const __m256i m_lo = _mm256_set1_epi64x(static_cast<int64_t>(kUniformMantissa & 0xffffffffu));
    const __m256i low32 = _mm256_set1_epi64x(0xffffffff);
    const __m256i two52_bits = _mm256_set1_epi64x(0x4330000000000000);
    const __m256d two52 = _mm256_set1_pd(0x1p52);
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i smallest_state = _mm256_set1_epi64x(2048);
    __m256i bad = _mm256_setzero_si256();
    __m256i sum = _mm256_setzero_si256();
    for (int k = 0; k < 12; ++k) {
        const __m256i m =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&kBlockJump.m[(group * 12 + k) * 4]));
        const __m256i p = _mm256_mul_epu32(seed4, m);
        __m256i x = _mm256_add_epi64(_mm256_and_si256(p, modulus), _mm256_srli_epi64(p, 31));
        const __m256i over = _mm256_cmpgt_epi64(x, _mm256_sub_epi64(modulus, one));
        x = _mm256_sub_epi64(x, _mm256_and_si256(over, modulus));
        bad = _mm256_or_si256(bad, _mm256_cmpgt_epi64(smallest_state, x));

        const __m256i a = _mm256_mul_epu32(x, m_hi);
        const __m256i b = _mm256_mul_epu32(x, m_lo);
        const __m256i high = _mm256_add_epi64(a, _mm256_srli_epi64(b, 32));
        const __m256i low = _mm256_and_si256(b, low32);
        const __m256i top = _mm256_or_si256(_mm256_srli_epi64(high, 11), two52_bits);
        const __m256d top_value = _mm256_sub_pd(_mm256_castsi256_pd(top), two52);
        const __m256i d = _mm256_sub_epi64(_mm256_srli_epi64(_mm256_castpd_si256(top_value), 52),
                                           _mm256_set1_epi64x(1043));
        const __m256i q0 = _mm256_or_si256(
            _mm256_sllv_epi64(high, _mm256_sub_epi64(_mm256_set1_epi64x(32), d)),
            _mm256_srlv_epi64(low, d));
        const __m256i bit_d = _mm256_sllv_epi64(one, d);
        const __m256i rest = _mm256_and_si256(low, _mm256_sub_epi64(bit_d, one));
        const __m256i half = _mm256_srli_epi64(bit_d, 1);
        const __m256i above = _mm256_cmpgt_epi64(rest, half);
        const __m256i tie_odd = _mm256_and_si256(_mm256_cmpeq_epi64(rest, half), _mm256_and_si256(q0, one));
        const __m256i inc = _mm256_or_si256(_mm256_and_si256(above, one), tie_odd);
        const __m256i q = _mm256_add_epi64(q0, inc);
        bad = _mm256_or_si256(bad, _mm256_cmpeq_epi64(q, _mm256_setzero_si256()));
        const __m256i m40 = _mm256_srli_epi64(_mm256_add_epi64(_mm256_srli_epi64(q, 23), one), 1);
        const __m256i u = _mm256_sllv_epi64(m40, _mm256_sub_epi64(d, _mm256_set1_epi64x(11)));
        if (k == 0) {
            sum = u;
            continue;
        }
        // t = sum + u has 41 to 63 bits: length(t) = exponent field of
        // (t >> 11) as a double - 1011, so drop = length - 40 = field - 1051.
        const __m256i t = _mm256_add_epi64(sum, u);
        const __m256i t_top = _mm256_or_si256(_mm256_srli_epi64(t, 11), two52_bits);
        const __m256d t_value = _mm256_sub_pd(_mm256_castsi256_pd(t_top), two52);
        const __m256i drop = _mm256_sub_epi64(_mm256_srli_epi64(_mm256_castpd_si256(t_value), 52),
                                              _mm256_set1_epi64x(1051));
        const __m256i unit = _mm256_sllv_epi64(one, drop);
        const __m256i raised = _mm256_add_epi64(t, _mm256_srli_epi64(unit, 1));
        sum = _mm256_andnot_si256(_mm256_sub_epi64(unit, one), raised);
    }
    sums = sum;
    bad = _mm256_and_si256(bad, used);
    return _mm256_testz_si256(bad, bad) != 0;
}

CHANSIM_AVX2 bool TwelveUniformSumsBlockAvx2(int32_t seed, int32_t count, uint64_t sums[]) {
    for (int g = 0; 4 * g < count; ++g) {
        __m256i four;
        const __m256i lane = _mm256_set_epi64x(4 * g + 3, 4 * g + 2, 4 * g + 1, 4 * g);
        const __m256i used = _mm256_cmpgt_epi64(_mm256_set1_epi64x(count), lane);
        if (!FourSumsAvx2(static_cast<uint64_t>(seed), g, used, four)) return false;
        uint64_t lanes[4];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), four);
        for (int j = 0; j < 4 && 4 * g + j < count; ++j) sums[4 * g + j] = lanes[j];
    }
    return true;
}

#define CHANSIM_AVX512 __attribute__((target("avx512f,avx512cd,avx512dq,avx512vl,avx512bw,bmi2,lzcnt")))

// The multipliers laid out for eight lanes: entry (g * 12 + k) * 8 + j for
// state k + 1 of draw 8 g + j, up to 24 draws (the lanes past the block's
// draws are formed and not used).
struct BlockMultipliers8 {
    uint64_t m[3 * 12 * 8];
};
constexpr BlockMultipliers8 MakeBlockMultipliers8() {
    BlockMultipliers8 t{};
    uint64_t power[12 * 24 + 1] = {};
    power[0] = 1;
    for (int i = 1; i <= 12 * 24; ++i) power[i] = power[i - 1] * 16807 % kModulus;
    for (int g = 0; g < 3; ++g)
        for (int k = 0; k < 12; ++k)
            for (int j = 0; j < 8; ++j) t.m[(g * 12 + k) * 8 + j] = power[12 * (8 * g + j) + k + 1];
    return t;
}
constexpr BlockMultipliers8 kBlockJump8 = MakeBlockMultipliers8();

// u in units of 2^-59 of eight states 2048..2^31 - 2 from one double
// product. C1, the constant 4.656613E-10 rounded to double, differs from
// it by C2 = -0x1.e3p-86, so the exact x * C (31 by 64 bits) is P1 = x * C1
// rounded, plus its rounding error (at most half a unit of P1's last
// place), plus x * C2 (below 2^31 * 2^-85, under one more half unit): it
// lies within 1.5 units of P1. The extended rounding moves it by less
// than 2^-11 unit more. The 40-bit midpoints lie 2^13 units apart; unless
// P1's 13 low bits are within 3 units of a midpoint (0x1000), P1, the
// exact product and its extended rounding all lie strictly between the same
// two midpoints, and the store of the extended product is P1 rounded to
// 40 bits (P1 near a power of two is not near a midpoint). Lanes near a
// midpoint (about 7 in 8192, among them every state where the two
// roundings of the reference matter) are formed again by
// UniformUnitsInline, the exact integer form. Compared with that form over
// every state from 2048 to 2^31 - 2 when written: no other lane differs.
static_assert(static_cast<long double>(kUniformScaleDouble) - 0x1.e3p-86L == kUniformScale);

CHANSIM_AVX512 inline __m512i UniformUnitsNear8(__m512i x) {
    const __m512d p1 = _mm512_mul_pd(_mm512_cvtepi64_pd(x), _mm512_set1_pd(kUniformScaleDouble));
    const __m512i bits = _mm512_castpd_si512(p1);
    const __m512i low = _mm512_and_si512(bits, _mm512_set1_epi64(0x1fff));
    const __mmask8 near = _mm512_cmple_epu64_mask(_mm512_sub_epi64(low, _mm512_set1_epi64(0x1000 - 3)),
                                                  _mm512_set1_epi64(6));
    const __m512i rounded = _mm512_and_si512(_mm512_add_epi64(bits, _mm512_set1_epi64(0x1000)),
                                             _mm512_set1_epi64(~int64_t{0x1fff}));
    // u * 2^59 is a whole number below 2^61: converted exactly.
    __m512i units = _mm512_cvtpd_epi64(_mm512_mul_pd(_mm512_castsi512_pd(rounded), _mm512_set1_pd(0x1p59)));
    if (near != 0) {
        uint64_t xs[8], us[8];
        _mm512_storeu_si512(xs, x);
        _mm512_storeu_si512(us, units);
        for (int j = 0; j < 8; ++j)
            if ((near >> j) & 1) us[j] = xs[j] >= 2048 ? UniformUnitsInline(xs[j]) : 0;
        units = _mm512_loadu_si512(us);
    }
    return units;
}

CHANSIM_AVX512 inline __m256i UniformUnitsNear4(__m256i x) {
    const __m256d p1 = _mm256_mul_pd(_mm256_cvtepi64_pd(x), _mm256_set1_pd(kUniformScaleDouble));
    const __m256i bits = _mm256_castpd_si256(p1);
    const __m256i low = _mm256_and_si256(bits, _mm256_set1_epi64x(0x1fff));
    const __mmask8 near = _mm256_cmple_epu64_mask(_mm256_sub_epi64(low, _mm256_set1_epi64x(0x1000 - 3)),
                                                  _mm256_set1_epi64x(6));
    const __m256i rounded = _mm256_and_si256(_mm256_add_epi64(bits, _mm256_set1_epi64x(0x1000)),
                                             _mm256_set1_epi64x(~int64_t{0x1fff}));
    __m256i units = _mm256_cvtpd_epi64(_mm256_mul_pd(_mm256_castsi256_pd(rounded), _mm256_set1_pd(0x1p59)));
    if (near != 0) {
        uint64_t xs[4], us[4];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(xs), x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(us), units);
        for (int j = 0; j < 4; ++j)
            if ((near >> j) & 1) us[j] = xs[j] >= 2048 ? UniformUnitsInline(xs[j]) : 0;
        units = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(us));
    }
    return units;
}

// FourSumsAvx2 with eight lanes: the states as there, u from one double
// product (UniformUnitsNear8), the running sums' lengths counted by
// vplzcntq. Only the lanes in `used` (draws of the block) can make it
// decline.
CHANSIM_AVX512 bool EightSumsAvx512(uint64_t seed, int group, __mmask8 used, bool foresee, __m512i& sums) {
    const __m512i seed8 = _mm512_set1_epi64(static_cast<int64_t>(seed));
    const __m512i modulus = _mm512_set1_epi64(static_cast<int64_t>(kModulus));
    const __m512i one = _mm512_set1_epi64(1);
    const __m512i sixty_four = _mm512_set1_epi64(64);
    __mmask8 bad = 0;
    __m512i u[12];
    for (int k = 0; k < 12; ++k) {
        const __m512i m = _mm512_loadu_si512(&kBlockJump8.m[(group * 12 + k) * 8]);
        const __m512i p = _mm512_mul_epu32(seed8, m);
        __m512i x = _mm512_add_epi64(_mm512_and_si512(p, modulus), _mm512_srli_epi64(p, 31));
        x = _mm512_mask_sub_epi64(x, _mm512_cmpge_epu64_mask(x, modulus), x, modulus);
        bad |= _mm512_cmplt_epu64_mask(x, _mm512_set1_epi64(2048));
        u[k] = UniformUnitsNear8(x);
    }
    // The running sum with its rounding units foreseen from the exact sum
    // of the draws (as SumOfDrawsAhead does): the chain of stores is then
    // two additions and a mask a step. A step whose sum t does not have
    // the foreseen length (t >> (length - 1) != 1) marks its lane; any
    // marked lane of the block sends the group through the plain chain,
    // the length of each t counted by vplzcntq.
    __m512i exact = u[0];
    __m512i sum = u[0];
    __mmask8 wrong = foresee ? 0 : used;
    for (int k = 1; k < 12 && foresee; ++k) {
        exact = _mm512_add_epi64(exact, u[k]);
        const __m512i length = _mm512_sub_epi64(sixty_four, _mm512_lzcnt_epi64(exact));
        const __m512i unit = _mm512_sllv_epi64(one, _mm512_sub_epi64(length, _mm512_set1_epi64(40)));
        const __m512i t = _mm512_add_epi64(sum, u[k]);
        wrong |= _mm512_cmpneq_epu64_mask(_mm512_srlv_epi64(t, _mm512_sub_epi64(length, one)), one);
        sum = _mm512_andnot_si512(_mm512_sub_epi64(unit, one), _mm512_add_epi64(t, _mm512_srli_epi64(unit, 1)));
    }
    if ((wrong & used) != 0) {
        // drop = bits(t) - 40 = 24 - lzcnt(t), t = sum + u of 41 to 63 bits.
        sum = u[0];
        for (int k = 1; k < 12; ++k) {
            const __m512i t = _mm512_add_epi64(sum, u[k]);
            const __m512i drop = _mm512_sub_epi64(_mm512_sub_epi64(sixty_four, _mm512_lzcnt_epi64(t)),
                                                  _mm512_set1_epi64(40));
            const __m512i unit = _mm512_sllv_epi64(one, drop);
            const __m512i raised = _mm512_add_epi64(t, _mm512_srli_epi64(unit, 1));
            sum = _mm512_andnot_si512(_mm512_sub_epi64(unit, one), raised);
        }
    }
    sums = sum;
    return (bad & used) == 0;
}

// EightSumsAvx512 in four 256-bit lanes (AVX-512VL): the rest of one to
// four draws of a block, the multipliers laid out as for FourSumsAvx2.
CHANSIM_AVX512 bool FourSumsAvx512(uint64_t seed, int group, __mmask8 used, bool foresee, __m256i& sums) {
    const __m256i seed4 = _mm256_set1_epi64x(static_cast<int64_t>(seed));
    const __m256i modulus = _mm256_set1_epi64x(static_cast<int64_t>(kModulus));
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i sixty_four = _mm256_set1_epi64x(64);
    __mmask8 bad = 0;
    __m256i u[12];
    for (int k = 0; k < 12; ++k) {
        const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&kBlockJump.m[(group * 12 + k) * 4]));
        const __m256i p = _mm256_mul_epu32(seed4, m);
        __m256i x = _mm256_add_epi64(_mm256_and_si256(p, modulus), _mm256_srli_epi64(p, 31));
        x = _mm256_mask_sub_epi64(x, _mm256_cmpge_epu64_mask(x, modulus), x, modulus);
        bad |= _mm256_cmplt_epu64_mask(x, _mm256_set1_epi64x(2048));
        u[k] = UniformUnitsNear4(x);
    }
    // The running sum with its rounding units foreseen from the exact sum
    // of the draws (as SumOfDrawsAhead does): the chain of stores is then
    // two additions and a mask a step. A step whose sum t does not have
    // the foreseen length (t >> (length - 1) != 1) marks its lane; any
    // marked lane of the block sends the group through the plain chain,
    // the length of each t counted by vplzcntq.
    __m256i exact = u[0];
    __m256i sum = u[0];
    __mmask8 wrong = foresee ? 0 : used;
    for (int k = 1; k < 12 && foresee; ++k) {
        exact = _mm256_add_epi64(exact, u[k]);
        const __m256i length = _mm256_sub_epi64(sixty_four, _mm256_lzcnt_epi64(exact));
        const __m256i unit = _mm256_sllv_epi64(one, _mm256_sub_epi64(length, _mm256_set1_epi64x(40)));
        const __m256i t = _mm256_add_epi64(sum, u[k]);
        wrong |= _mm256_cmpneq_epu64_mask(_mm256_srlv_epi64(t, _mm256_sub_epi64(length, one)), one);
        sum = _mm256_andnot_si256(_mm256_sub_epi64(unit, one), _mm256_add_epi64(t, _mm256_srli_epi64(unit, 1)));
    }
    if ((wrong & used) != 0) {
        // drop = bits(t) - 40 = 24 - lzcnt(t), t = sum + u of 41 to 63 bits.
        sum = u[0];
        for (int k = 1; k < 12; ++k) {
            const __m256i t = _mm256_add_epi64(sum, u[k]);
            const __m256i drop = _mm256_sub_epi64(_mm256_sub_epi64(sixty_four, _mm256_lzcnt_epi64(t)),
                                                  _mm256_set1_epi64x(40));
            const __m256i unit = _mm256_sllv_epi64(one, drop);
            const __m256i raised = _mm256_add_epi64(t, _mm256_srli_epi64(unit, 1));
            sum = _mm256_andnot_si256(_mm256_sub_epi64(unit, one), raised);
        }
    }
    sums = sum;
    return (bad & used) == 0;
}

CHANSIM_AVX512 bool TwelveUniformSumsBlockAvx512(int32_t seed, int32_t count, bool foresee, uint64_t sums[]) {
    // Whole groups of eight lanes; a rest of one to four draws goes to one
    // group of four 256-bit lanes (its draws start at a multiple of 8, so
    // at the start of a group of four), which wastes no lanes.
    const int rest = count % 8;
    const int eights = rest >= 1 && rest <= 4 ? count / 8 : (count + 7) / 8;
    if (eights * 8 < count) {
        const int g = 2 * eights;
        __m256i four;
        const __mmask8 used = static_cast<__mmask8>((1u << (count - 4 * g)) - 1);
        if (!FourSumsAvx512(static_cast<uint64_t>(seed), g, used, foresee, four)) return false;
        uint64_t lanes[4];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), four);
        for (int j = 0; j < 4 && 4 * g + j < count; ++j) sums[4 * g + j] = lanes[j];
    }
    for (int g = 0; g < eights; ++g) {
        __m512i eight;
        const int lanes_used = count - 8 * g < 8 ? count - 8 * g : 8;
        const __mmask8 used = static_cast<__mmask8>((1u << lanes_used) - 1);
        if (!EightSumsAvx512(static_cast<uint64_t>(seed), g, used, foresee, eight)) return false;
        uint64_t lanes[8];
        _mm512_storeu_si512(lanes, eight);
        for (int j = 0; j < 8 && 8 * g + j < count; ++j) sums[8 * g + j] = lanes[j];
    }
    return true;
}

bool Avx512Usable() {
    return CpuHasAvx512Set();
}

}  // namespace

bool TwelveUniformSumsBlockIn(BlockDrawForm form, int32_t seed, int32_t count, uint64_t sums[],
                              int32_t& next) {
    if (seed < 1 || seed > 2147483646 || count < 1 || count > kMaxBlockDraws) return false;
    bool formed = false;
    if ((form == BlockDrawForm::kAvx512 || form == BlockDrawForm::kAvx512PlainChain) && Avx512Usable()) {
        formed = TwelveUniformSumsBlockAvx512(seed, count, form == BlockDrawForm::kAvx512, sums);
    } else if (form != BlockDrawForm::kScalar && CpuHasAvx2Set()) {
        formed = TwelveUniformSumsBlockAvx2(seed, count, sums);
    } else {
        int32_t ix = seed;
        formed = true;
        for (int32_t i = 0; i < count && formed; ++i) formed = TwelveUniformSumScalar(ix, sums[i], ix);
    }
    if (!formed) return false;
    next = static_cast<int32_t>(MulMod(static_cast<uint64_t>(seed), BlockJump(12 * count)));
    return true;
}

bool TwelveUniformSumsBlock(int32_t seed, int32_t count, uint64_t sums[], int32_t& next) {
    return TwelveUniformSumsBlockIn(BlockDrawForm::kAvx512, seed, count, sums, next);
}

bool TwelveUniformSum(int32_t seed, uint64_t& sum_units, int32_t& next) {
    if (CpuHasAvx2Set()) return TwelveUniformSumAvx2(seed, sum_units, next);
    return TwelveUniformSumScalar(seed, sum_units, next);
}
#else
bool TwelveUniformSum(int32_t seed, uint64_t& sum_units, int32_t& next) {
    return TwelveUniformSumScalar(seed, sum_units, next);
}

bool TwelveUniformSumsBlockIn(BlockDrawForm, int32_t seed, int32_t count, uint64_t sums[],
                              int32_t& next) {
    return TwelveUniformSumsBlock(seed, count, sums, next);
}

bool TwelveUniformSumsBlock(int32_t seed, int32_t count, uint64_t sums[], int32_t& next) {
    if (seed < 1 || seed > 2147483646 || count < 1 || count > kMaxBlockDraws) return false;
    int32_t ix = seed;
    for (int32_t i = 0; i < count; ++i)
        if (!TwelveUniformSumScalar(ix, sums[i], ix)) return false;
    next = ix;
    return true;
}
#endif
