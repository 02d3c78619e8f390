// The twelve-uniform sum of the Gaussian generator in 64-bit integers.
//
// A uniform draw u = stored(x * 4.656613E-10) of a state x >= 2048 is at
// least 2^-20, so it and every partial sum of twelve such draws are whole
// numbers of units of 2^-59 below 2^63 (the sum stays below 16). In these
// units the extended additions of the reference are exact and each store
// is one rounding of an integer to 40 significant bits, so the whole sum
// can be formed without the x87 unit and gives the same stored values.
// States below 2048 (and zero or negative states) are left to the
// extended-precision reference.
#pragma once

#include <cstdint>

// The most Gaussian draws that one call of TwelveUniformSumsBlock makes
// (the longest codeword).
constexpr int kMaxBlockDraws = 20;

// The constant 4.656613E-10 rounded to double; the extended constant is
// this minus 0x1.e3p-86.
constexpr double kUniformScaleDouble = 0x1.0000007510c0ep-31;

// u = stored(x * 4.656613E-10) for a state 2048 <= x <= 2^31 - 2 from one
// double product, when that product is not within 3 units of its last
// place of a 40-bit midpoint (see UniformUnitsNear8 in uniform_sums_avx512.cpp
// for why it is then exact; compared over every state): returns true and
// sets u. Otherwise false: UniformUnits decides.
inline bool UniformFromProduct(uint64_t x, double& u) {
    const double product = static_cast<double>(static_cast<int64_t>(x)) * kUniformScaleDouble;
    uint64_t bits;
    __builtin_memcpy(&bits, &product, sizeof bits);
    if ((bits & 0x1fff) - (0x1000 - 3) <= 6) return false;  // near a midpoint
    bits = (bits + 0x1000) & ~uint64_t{0x1fff};
    __builtin_memcpy(&u, &bits, sizeof u);
    return true;
}

// The twelve states that follow `seed`, state[k] = 16807^(k+1) * seed mod
// (2^31 - 1), each formed from `seed` alone by a jump-ahead multiplier, so
// that they do not wait on one another. Only for 1 <= seed <= 2^31 - 2.
void TwelveStates(int32_t seed, int32_t state[12]);

// u = stored(x * 4.656613E-10) in units of 2^-59 for 2048 <= x <= 2^31 - 2,
// formed from the exact integer product by the two roundings of the
// reference: to 64 bits (nearest, ties to even), then to 40 bits (half
// away from zero).
uint64_t UniformUnits(uint64_t x);

// The 40-bit store of a sum s of units of 2^-59, 2^40 <= s < 1.5 * 2^62
// (the store then stays below 2^63).
uint64_t StoreUnits(uint64_t s);

// The stored sum of the twelve uniform draws after `seed`, in units of
// 2^-59, and the state after the twelfth draw. Returns false, leaving both
// untouched, when the seed is not in 1..2^31 - 2 or a state falls below
// 2048: those sums take the extended-precision path.
// Where the processor has AVX2 the draws are formed four at a time.
bool TwelveUniformSum(int32_t seed, uint64_t& sum_units, int32_t& next);

// The same sum by the plain integer chain, on every processor: the form
// that TwelveUniformSum falls back to and is compared with.
bool TwelveUniformSumScalar(int32_t seed, uint64_t& sum_units, int32_t& next);

// The stored running sum of twelve draws u[0..11] (units of 2^-59, each at
// least 2^39), store after store.
uint64_t SumOfDraws(const uint64_t u[12]);

#if defined(__x86_64__) && defined(__GNUC__)
// The same with the rounding units foreseen from the exact running sum (a
// shorter chain of dependent steps); false when a foreseen unit was wrong,
// the sum then being left to SumOfDraws. Needs LZCNT and BMI2.
bool SumOfDrawsAhead(const uint64_t u[12], uint64_t& sum_units);
#endif

// The sums of `count` consecutive Gaussian draws (1 <= count <= 20), that
// is the sums TwelveUniformSum would give call after call from `seed`, and
// the state after the last of the 12 * count draws. Draws are formed side
// by side, one a lane: eight at a time where the processor has AVX-512,
// four where it has AVX2. Returns false, with `sums` and `next` not to be
// used, when the seed is not in 1..2^31 - 2 or any state of the block is
// below 2048.
bool TwelveUniformSumsBlock(int32_t seed, int32_t count, uint64_t sums[], int32_t& next);

// The same with the instruction set named (for the tests, which compare the
// forms): the widest of the named one and those below it that the
// processor has. kAvx512PlainChain is the AVX-512 form without foreseen
// rounding units, what it falls back to when one was foreseen wrong.
enum class BlockDrawForm { kScalar, kAvx2, kAvx512, kAvx512PlainChain };
bool TwelveUniformSumsBlockIn(BlockDrawForm form, int32_t seed, int32_t count, uint64_t sums[],
                              int32_t& next);

// `count` (1..240) consecutive uniform draws after `seed` in units of
// 2^-59, each as UniformUnits of its state, the states formed from the seed
// by jump-ahead; and the last state. False (nothing to use) when the seed
// is not in 1..2^31 - 2 or a state is below 2048.
bool UniformUnitsBlock(int32_t seed, int32_t count, uint64_t units[], int32_t& next);

// The `count` (1..32) states after `seed` (state k = 16807^k * seed mod
// (2^31 - 1), each from the seed by jump-ahead) compared with `limit`: bit
// k - 1 of `at_most` is set where state k <= limit; `next` is the last
// state. False (nothing to use) for a seed outside 1..2^31 - 2.
bool StatesAtMost(int32_t seed, int32_t count, int64_t limit, uint32_t& at_most, int32_t& next);
// The same on every processor, without the vector kernel (for the tests).
bool StatesAtMostScalar(int32_t seed, int32_t count, int64_t limit, uint32_t& at_most, int32_t& next);

// A bound on the stored twelve-uniform sum s (in units of 2^-59), made once
// so that most sums are compared with it without being formed. The stored
// sum lies within 2^27 units of the exact c * (x_1 + ... + x_12), c =
// 4.656613E-10 in units, of its twelve states x_j: each draw is within
// 2^-39 of x_j c and each of the 11 stores of the running sum (below 16)
// within 2^-36 of its exact sum, in all less than 2^-32. So a state sum
// X <= states_below has s below `units`, one X >= states_from has s at
// least `units`, each with a margin of 2^30 units (one state is about 2^28
// units); between the two the sum is formed.
struct SumBound {
    uint64_t units;
    int64_t states_below;
    int64_t states_from;
};
SumBound MakeSumBound(uint64_t units);

// For `count` (1..20) consecutive Gaussian draws after `seed`: bit k of
// `at_least` is set where the stored sum of draw k (as TwelveUniformSumsBlock
// gives it) is at least bound[(choice >> k) & 1].units; `next` is the state
// after the last draw. Only the few sums near their bound are formed. False
// (nothing to use) where TwelveUniformSumsBlock declines: a seed outside
// 1..2^31 - 2 or a state below 2048.
// With `state_sums`, also the sum of the twelve states of each draw there
// (c times it is within 2^27 units of the stored sum, as above).
bool TwelveUniformSumsAtLeast(int32_t seed, int32_t count, const SumBound bound[2], uint32_t choice,
                              uint32_t& at_least, int32_t& next, int64_t* state_sums = nullptr);
// The same with the two bounds given field by field (bound i is {units[i],
// states_below[i], states_from[i]}), as a caller keeps them for a whole
// run: read where they lie, with no record of them made at every block.
struct SumBoundFields {
    const uint64_t* units;
    const int64_t* states_below;
    const int64_t* states_from;
};
bool TwelveUniformSumsAtLeast(int32_t seed, int32_t count, const SumBoundFields& bounds, uint32_t choice,
                              uint32_t& at_least, int32_t& next, int64_t* state_sums = nullptr);
// The same on every processor, without the vector kernel (for the tests).
bool TwelveUniformSumsAtLeastScalar(int32_t seed, int32_t count, const SumBound bound[2],
                                    uint32_t choice, uint32_t& at_least, int32_t& next);
