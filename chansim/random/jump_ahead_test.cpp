#include "random/jump_ahead.h"

#include <gtest/gtest.h>

#include "random/random.h"

namespace {

int32_t Steps(int32_t seed, int k) {
    for (int i = 0; i < k; ++i) {
        int32_t next;
        Real6 u;
        UniformRandom(seed, next, u);
        seed = next;
    }
    return seed;
}

}  // namespace

TEST(JumpAhead, SameStateAsTheStepsForEverySignOfSeed) {
    // Positive, negative, the most negative, zero, the modulus itself and
    // the largest state.
    const int32_t seeds[] = {1, 12345, 2147483646, -7, -2147483647 - 1, 0, 2147483647, 16807};
    for (const int32_t seed : seeds) {
        int32_t stepped = seed;
        for (int k = 0; k <= 200; ++k) {
            EXPECT_EQ(JumpState(seed, k), stepped) << seed << " after " << k;
            stepped = Steps(stepped, 1);
        }
        EXPECT_EQ(JumpState(seed, 100000), Steps(seed, 100000)) << seed;
    }
}

TEST(JumpAhead, PositionsModuloThePeriod) {
    EXPECT_EQ(JumpMultiplier(0), 1);
    EXPECT_EQ(JumpMultiplier(1), 16807);
    EXPECT_EQ(JumpMultiplier(kGeneratorPeriod), 1);
    EXPECT_EQ(JumpMultiplier(kGeneratorPeriod + 5), JumpMultiplier(5));
    // The known ten-thousandth state of the minimal-standard generator from 1.
    EXPECT_EQ(JumpState(1, 10000), 1043618065);
    // A position past 64 bits of draws folds onto the same state.
    EXPECT_EQ(JumpState(42, 3 * kGeneratorPeriod + 17), JumpState(42, 17));
}
