#include "modem/gauss_ahead.h"

#include <gtest/gtest.h>

#include <cstring>

#include "random/jump_ahead.h"

namespace {

Real6 R(long double x) { return Store6(x); }

bool Same(Real6 a, Real6 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The pairs (and a single sequence) stepped from draws formed ahead
// against the steps of GaussMarkov one after the other (the sequential
// reference), bit for bit
// in both states and the generator, with the generator moved between the
// steps as the channel moves it: by whole draws (found among those formed),
// by a part of one, or by more than were formed (formed afresh). The table
// covers both Gaussian forms, the first step, correlations at and near
// the ends, deviations that overflow or underflow, and seeds whose draws
// pass through states below 2048 (the kernel declines them) or are stuck.
TEST(GaussSumsAhead, PairStepsAreTheSequentialSteps) {
    // (|rho| > 1 stops the run: those steps are GaussMarkovPair itself.)
    const long double rhos[] = {0.0L, 0.95L, -0.99L, 1.0L, -1.0L, 0.9999999L};
    const long double sigmas[] = {0.3L, 1.0L, 0x1p-100L, 1.0e30L, 0.7071L};
    const int32_t seeds[] = {1, 2, 2047, 12345, 271828, 1234567, 2147483646, 0, -5};
    const uint64_t skips[] = {0, 12, 24, 36, 1, 5, 12 * 25, 7 * 12 + 3};
    int compared = 0;
    for (const GaussianForm form : {GaussianForm::kSum12, GaussianForm::kNormal}) {
        for (const long double rho : rhos) {
            for (const long double sigma : sigmas) {
                for (const int32_t seed : seeds) {
                    for (const uint64_t skip : skips) {
                        const GaussMarkovLaw law{form, R(sigma), R(rho)};
                        GaussSumsAhead ahead;
                        int32_t a = seed, b = seed;
                        Real6 a1 = R(0.25L), a2 = R(-1.5L), b1 = a1, b2 = a2;
                        for (int32_t n = 1; n <= 30; ++n) {
                            GaussMarkov(law, a, a1, n);
                            GaussMarkov(law, a, a2, n);
                            GaussMarkovPairAhead(law, b, {b1, b2}, n, ahead);
                            ASSERT_EQ(a, b) << seed << " " << n << " " << skip;
                            ASSERT_TRUE(Same(a1, b1)) << seed << " " << n << " " << skip;
                            ASSERT_TRUE(Same(a2, b2)) << seed << " " << n << " " << skip;
                            // A single sequence (the timing offset) from
                            // the same draws formed ahead.
                            GaussMarkov(law, a, a1, n);
                            GaussMarkovAhead(law, b, b1, n, ahead);
                            ASSERT_EQ(a, b) << seed << " " << n << " " << skip;
                            ASSERT_TRUE(Same(a1, b1)) << seed << " " << n << " " << skip;
                            a = JumpState(a, skip);
                            b = JumpState(b, skip);
                            ++compared;
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(compared, 0);
}

// Two pairs of different laws one after the other, as the fading and the
// detector's reference step them, with the envelope of the first: over
// many seeds spread over the period, the envelope, all four states and the
// generator as RiceMarkov and GaussMarkovPair leave them, the second
// pair's deviation read from the first one's envelope as the lock
// detector reads it.
TEST(GaussSumsAhead, RiceAndReferencePairsAreTheRunsPairs) {
    const GaussMarkovLaw fading{GaussianForm::kSum12, R(0.3L), R(0.95L)};
    const Real6 line_of_sight = R(0.8L);
    int32_t pick = 99991;
    for (int i = 0; i < 400; ++i) {
        pick = JumpState(pick, 1000003);
        GaussSumsAhead ahead;
        int32_t ia = pick, ib = pick;
        Real6 a[4] = {}, b[4] = {};
        for (int32_t n = 1; n <= 64; ++n) {
            const Real6 envelope_a = RiceMarkov(fading, line_of_sight, ia, {a[0], a[1]}, n);
            const Real6 envelope_b =
                RiceMarkovAhead({fading, line_of_sight}, ib, {b[0], b[1]}, n, ahead);
            ASSERT_TRUE(Same(envelope_a, envelope_b)) << pick << " " << n;
            const GaussMarkovLaw reference{GaussianForm::kSum12,
                                           Store6(0.1L / envelope_a), R(0.9L)};
            GaussMarkovPair(reference, ia, {a[2], a[3]}, n);
            GaussMarkovPairAhead(reference, ib, {b[2], b[3]}, n, ahead);
            ASSERT_EQ(ia, ib) << pick << " " << n;
            for (int k = 0; k < 4; ++k) ASSERT_TRUE(Same(a[k], b[k])) << pick << " " << n;
            // A relock's uniform draw now and then, and the channel's
            // Gaussian noise.
            const uint64_t skip = n % 9 == 0 ? 13 : 12;
            ia = JumpState(ia, skip);
            ib = JumpState(ib, skip);
        }
    }
}

}  // namespace

namespace {

// The draw finished in doubles against the extended expression of the
// reference, bit for bit: the sums of real draws over the period, and sums
// of every size the kernel gives (down to twelve draws of 2^-20, where
// s - 6 is no longer exact in double) with deviations of every kind; with
// about a million products some land on 40-bit midpoints.
TEST(GaussSumsAhead, DrawsFinishedInDoublesAreTheReference) {
    const long double sigmas[] = {0.3L, 1.0L, 0.7071L, -0.25L, 0.0L, 0x1p-100L, 1.0e30L,
                                  0.1L / 0.8L, 3.0L};
    int32_t seed = 271828;
    for (int i = 0; i < 20000; ++i) {
        uint64_t sums[kMaxBlockDraws];
        int32_t next;
        if (!TwelveUniformSumsBlock(seed, kMaxBlockDraws, sums, next)) {
            seed = JumpState(seed, 7);
            continue;
        }
        seed = next;
        for (const uint64_t units : sums)
            for (const long double sigma : sigmas)
                ASSERT_TRUE(Same(FinishGaussSum(units, R(sigma)), FinishReference(units, R(sigma))))
                    << units << " " << static_cast<double>(sigma);
    }
    // Stored sums of 40 bits from 12 * 2^-20 up to 12, in units of 2^-59.
    uint64_t mix = 0x9e3779b97f4a7c15ULL;
    for (int i = 0; i < 200000; ++i) {
        mix ^= mix << 13, mix ^= mix >> 7, mix ^= mix << 17;
        const uint64_t mantissa = (mix >> 24) | (uint64_t{1} << 39);  // 40 bits
        const int shift = static_cast<int>(mix % 23);                 // 2^-20 .. 2^3
        const uint64_t units = mantissa << shift;
        if (units < 12 * (uint64_t{1} << 39) || units >= 12 * (uint64_t{1} << 59)) continue;
        const Real6 sigma = R(0.05L + static_cast<long double>(mix % 100000) * 1.0e-5L);
        ASSERT_TRUE(Same(FinishGaussSum(units, sigma), FinishReference(units, sigma))) << units;
        ASSERT_TRUE(Same(FinishGaussSum(units, R(1.0L)), FinishReference(units, R(1.0L))))
            << units;
    }
    // s = 6 exactly: +0 whatever the sign of sigma.
    const uint64_t six = uint64_t{6} << 59;
    EXPECT_TRUE(Same(FinishGaussSum(six, R(-0.5L)), Real6{0.0}));
    EXPECT_TRUE(Same(FinishReference(six, R(-0.5L)), Real6{0.0}));
}

}  // namespace
