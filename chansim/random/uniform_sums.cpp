// The twelve-uniform sum in integers; see uniform_sums.h for why it stores
// the same values as the extended-precision loop. This file holds the
// scalar forms and the run-time choice of kernel; the vector kernels are in
// uniform_sums_avx2.cpp and uniform_sums_avx512.cpp.
#include "random/uniform_sums.h"

#include "random/uniform_sums_kernels.h"

#include <cmath>

#include "base/cpu_dispatch.h"

using namespace uniform_sums_detail;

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

SumBound MakeSumBound(uint64_t units) {
    // K: the units of 2^-59 that one state adds to c * X, exactly c * 2^59.
    const long double K = static_cast<long double>(kUniformMantissa) * 0x1p-35L;
    const long double margin = 0x1p30L;
    SumBound b;
    b.units = units;
    // One state more or less than the roundings of the divisions give: the
    // margin of 2^30 units is about four states, and the stored sum stays
    // within 2^27 units of c * X.
    b.states_below = static_cast<int64_t>(floorl((static_cast<long double>(units) - margin) / K)) - 1;
    b.states_from = static_cast<int64_t>(ceill((static_cast<long double>(units) + margin) / K)) + 1;
    return b;
}

namespace {

// Draws k whose state sums left them between the bounds: their stored sum
// formed (the state before draw k is the seed jumped 12 k places) and
// compared.
// The sums of the draws in `between` formed and compared; `mask` holds the
// draws already known to be at least their bound.
bool FormBetween(int32_t seed, const SumBound bound[2], uint32_t choice, uint32_t between,
                 uint32_t mask, uint32_t& at_least) {
    while (between != 0) {
        const int32_t k = __builtin_ctz(between);
        between &= between - 1;
        const SumBound& b = bound[(choice >> k) & 1];
        const int32_t before = k == 0 ? seed
                                      : static_cast<int32_t>(MulMod(static_cast<uint64_t>(seed), kBlockPowers[12 * k]));
        uint64_t units;
        int32_t after;
        if (!TwelveUniformSumScalar(before, units, after)) return false;
        mask |= static_cast<uint32_t>(units >= b.units) << k;
    }
    at_least = mask;
    return true;
}

bool DecideByStateSums(int32_t seed, int32_t count, const SumBound bound[2], uint32_t choice,
                       const int64_t X[], uint32_t& at_least) {
    // Without branches on the sums (which side each lies is random); the
    // draws left between the bounds, about one in 10^8, are formed after.
    uint32_t mask = 0;
    uint32_t between = 0;
    for (int32_t k = 0; k < count; ++k) {
        const SumBound& b = bound[(choice >> k) & 1];
        const uint32_t from = static_cast<uint32_t>(X[k] >= b.states_from);
        const uint32_t below = static_cast<uint32_t>(X[k] <= b.states_below);
        mask |= from << k;
        between |= (from | below) << k;
    }
    between ^= count == 32 ? ~uint32_t{0} : (uint32_t{1} << count) - 1;
    return FormBetween(seed, bound, choice, between, mask, at_least);
}

}  // namespace

CHANSIM_CPU_CLONES
bool TwelveUniformSumsAtLeastScalar(int32_t seed, int32_t count, const SumBound bound[2],
                                    uint32_t choice, uint32_t& at_least, int32_t& next) {
    if (seed < 1 || seed > 2147483646 || count < 1 || count > kMaxBlockDraws) return false;
    const uint64_t s = static_cast<uint64_t>(seed);
    int64_t X[kMaxBlockDraws];
    uint64_t smallest = ~uint64_t{0};
    for (int32_t k = 0; k < count; ++k) {
        uint64_t sum = 0;
        for (int j = 1; j <= 12; ++j) {
            const uint64_t x = MulMod(s, kBlockPowers[12 * k + j]);
            smallest = x < smallest ? x : smallest;
            sum += x;
        }
        X[k] = static_cast<int64_t>(sum);
    }
    if (smallest < 2048) return false;
    if (!DecideByStateSums(seed, count, bound, choice, X, at_least)) return false;
    next = static_cast<int32_t>(MulMod(s, kBlockPowers[12 * count]));
    return true;
}

bool TwelveUniformSumsAtLeast(int32_t seed, int32_t count, const SumBoundFields& bounds, uint32_t choice,
                              uint32_t& at_least, int32_t& next, int64_t* state_sums) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (seed >= 1 && seed <= 2147483646 && count >= 1 && count <= kMaxBlockDraws && CpuHasAvx512Set()) {
        int64_t X[24];
        uint32_t mask, between;
        if (!StateSumsComparedAvx512(seed, count, bounds.states_below, bounds.states_from, choice, X, mask,
                                     between))
            return false;
        if (between != 0) {
            // About one draw in 10^8: the record of the bounds is made here.
            const SumBound bound[2] = {{bounds.units[0], bounds.states_below[0], bounds.states_from[0]},
                                       {bounds.units[1], bounds.states_below[1], bounds.states_from[1]}};
            if (!FormBetween(seed, bound, choice, between, mask, mask)) return false;
        }
        at_least = mask;
        next = static_cast<int32_t>(MulMod(static_cast<uint64_t>(seed), kBlockPowers[12 * count]));
        if (state_sums != nullptr)
            for (int32_t k = 0; k < count; ++k) state_sums[k] = X[k];
        return true;
    }
#endif
    const SumBound bound[2] = {{bounds.units[0], bounds.states_below[0], bounds.states_from[0]},
                               {bounds.units[1], bounds.states_below[1], bounds.states_from[1]}};
    if (!TwelveUniformSumsAtLeastScalar(seed, count, bound, choice, at_least, next)) return false;
    if (state_sums != nullptr) {
        for (int32_t k = 0; k < count; ++k) {
            uint64_t sum = 0;
            for (int j = 1; j <= 12; ++j) sum += MulMod(static_cast<uint64_t>(seed), kBlockPowers[12 * k + j]);
            state_sums[k] = static_cast<int64_t>(sum);
        }
    }
    return true;
}

bool TwelveUniformSumsAtLeast(int32_t seed, int32_t count, const SumBound bound[2], uint32_t choice,
                              uint32_t& at_least, int32_t& next, int64_t* state_sums) {
    const uint64_t units[2] = {bound[0].units, bound[1].units};
    const int64_t below[2] = {bound[0].states_below, bound[1].states_below};
    const int64_t from[2] = {bound[0].states_from, bound[1].states_from};
    return TwelveUniformSumsAtLeast(seed, count, SumBoundFields{units, below, from}, choice, at_least, next,
                                    state_sums);
}

CHANSIM_CPU_CLONES
bool StatesAtMostScalar(int32_t seed, int32_t count, int64_t limit, uint32_t& at_most, int32_t& next) {
    if (seed < 1 || seed > 2147483646 || count < 1 || count > 32) return false;
    const uint64_t s = static_cast<uint64_t>(seed);
    uint32_t mask = 0;
    uint64_t x = 0;
    for (int32_t k = 0; k < count; ++k) {
        x = MulMod(s, kBlockPowers[k + 1]);
        mask |= static_cast<uint32_t>(static_cast<int64_t>(x) <= limit) << k;
    }
    at_most = mask;
    next = static_cast<int32_t>(x);
    return true;
}

bool StatesAtMost(int32_t seed, int32_t count, int64_t limit, uint32_t& at_most, int32_t& next) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (seed >= 1 && seed <= 2147483646 && count >= 1 && count <= 32 && CpuHasAvx512Set()) {
        at_most = StatesAtMostAvx512(static_cast<uint64_t>(seed), count, limit);
        next = static_cast<int32_t>(MulMod(static_cast<uint64_t>(seed), kBlockPowers[count]));
        return true;
    }
#endif
    return StatesAtMostScalar(seed, count, limit, at_most, next);
}

uint64_t SumOfDraws(const uint64_t u[12]) {
    uint64_t sum = u[0];
    for (int k = 1; k < 12; ++k) sum = StoreUnitsInline(sum + u[k]);
    return sum;
}

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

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
