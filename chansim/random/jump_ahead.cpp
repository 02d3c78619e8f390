#include "random/jump_ahead.h"

namespace {

constexpr int64_t kModulus = 2147483647;

}  // namespace

int64_t JumpMultiplier(uint64_t k) {
    k %= kGeneratorPeriod;
    int64_t result = 1;
    int64_t power = 16807;
    while (k != 0) {
        if (k & 1) result = result * power % kModulus;  // both below 2^31: product below 2^62
        power = power * power % kModulus;
        k >>= 1;
    }
    return result;
}

int32_t JumpState(int32_t seed, uint64_t k) {
    if (k == 0) return seed;
    // |seed| up to 2^31 and the multiplier below 2^31: the product fits in 63 bits.
    const int64_t magnitude = seed < 0 ? -static_cast<int64_t>(seed) : seed;
    const int64_t next = JumpMultiplier(k) * magnitude % kModulus;
    return static_cast<int32_t>(seed < 0 ? -next : next);
}
