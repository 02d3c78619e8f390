// Jump-ahead of the run's generator: the state after any number of steps
// without taking them one by one, so that a range of blocks can start where
// the one-thread run would have been.
#pragma once

#include <cstdint>

// 16807^k mod (2^31 - 1), k any count of steps.
int64_t JumpMultiplier(uint64_t k);

// The state that k steps of UniformRandom lead to from seed. One step is
// next = 16807 * seed % (2^31 - 1) with the sign of seed (C remainder), so
// after k >= 1 steps the state is sign(seed) * (16807^k * |seed| mod
// (2^31 - 1)); k = 0 gives seed itself.
int32_t JumpState(int32_t seed, uint64_t k);

// Positions in the generator stream can exceed 64 bits (2^31 blocks of
// 20 symbols of a limiter with 2^31 samples of 24 draws); they are kept
// modulo 2^31 - 2, the order of the multiplier group, which JumpMultiplier
// gives the same result for (16807^(2^31 - 2) = 1 mod 2^31 - 1, Fermat).
constexpr uint64_t kGeneratorPeriod = 2147483646;
