// Stops of a run split over threads: each worker's stop comes back as a
// value, and the run's stop is the one of the first block in block order,
// the one the one-thread run meets.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>

#include "engine/run_counts.h"
#include "base/stop_status_test.h"

namespace {

volatile long double zero = 0.0L;
volatile long double one = 1.0L;
volatile long double sink;

TEST(StopsOfThreads, TheFlagsOfOneThreadAreItsOwn) {
    // A fault on a worker shows there and nowhere else.
    ClearArithmeticFaults();
    int on_worker = -1;
    std::thread worker([&] {
        ClearArithmeticFaults();
        sink = one / zero;
        on_worker = ArithmeticFault();
        ClearArithmeticFaults();
    });
    worker.join();
    EXPECT_EQ(on_worker, kDivisionByZero);
    EXPECT_EQ(ArithmeticFault(), 0);
}

// Coherent window channel with Gaussian noise so strong that a rare draw
// far out in the tail gives a sample above the largest stored real: the
// run stops with 205 at a block far into it.
ParameterStore StrongNoiseLink() {
    ParameterStore P;
    P = ParameterStore{};
    P.NS = 16;
    P.JU = 16;
    P.M = 200000;
    P.IX = 4321;
    P.V[1] = 4;
    for (int i = 1; i <= 16; ++i) P.A[i] = Store6(0.0625L);
    P.V[2] = 4;
    P.V[3] = 1;
    P.V[4] = 1;
    P.V[6] = 1;
    P.V[7] = 1;
    P.V[8] = 1;  // hard decisions: the decoder adds no samples
    P.V[9] = 1;
    P.A[171] = Store6(1.0L);
    P.A[151] = Store6(4.0e37L);
    return P;
}

TEST(StopsOfThreads, TheFirstStopInBlockOrderComesBack) {
    auto T = std::make_unique<TrialStorage>();
    ParameterStore P = StrongNoiseLink();
    RunControl control;
    control.threads = 1;
    RunCounts counts;
    const RunStop alone = RunBlockRange(P, *T, {1, P.M}, control, counts);
    ASSERT_EQ(alone.status, kFloatOverflow);
    EXPECT_EQ(alone.cause, "floating-point overflow");
    // Far enough in that the threads run chunks before and after it.
    ASSERT_GT(alone.block, 1000);
    EXPECT_EQ(counts.blocks, 0);  // nothing of a stopped range is counted
    EXPECT_EQ(ArithmeticFault(), 0);
    for (int threads : {2, 4, 8}) {
        ParameterStore Q = StrongNoiseLink();
        auto U = std::make_unique<TrialStorage>();
        control.threads = threads;
        RunCounts split;
        const RunStop stop = RunBlockRange(Q, *U, {1, Q.M}, control, split);
        EXPECT_EQ(stop.status, alone.status) << threads;
        EXPECT_EQ(stop.block, alone.block) << threads;
        EXPECT_EQ(stop.cause, alone.cause) << threads;
        // The flags of the calling thread are down again.
        EXPECT_EQ(ArithmeticFault(), 0);
    }
}

TEST(StopsOfThreads, AStopNamesTheCausesOfTheConfiguration) {
    // The window channel with a zero width and random pulses: the first
    // block divides by zero; the stop names the entry, whatever the threads.
    for (int threads : {1, 4}) {
        ParameterStore P = StrongNoiseLink();
        P.A[151] = Store6(0.5L);
        P.A[155] = Store6(1.0L);
        P.A[156] = Store6(1.0L);
        P.A[157] = Store6(0.5L);
        P.A[171] = Store6(0.0L);
        auto T = std::make_unique<TrialStorage>();
        RunControl control;
        control.threads = threads;
        RunCounts counts;
        const RunStop stop = RunBlockRange(P, *T, {1, 1000}, control, counts);
        EXPECT_EQ(stop.status, kDivisionByZero) << threads;
        EXPECT_EQ(stop.block, 1) << threads;
        EXPECT_EQ(stop.cause, "division by zero in the window channel (A[171] = 0)") << threads;
        EXPECT_EQ(counts.blocks, 0) << threads;
    }
}

TEST(StopsOfThreads, AFaultThatNoStoreMeetsIsPlacedInItsBlock) {
    // The reference-phase timing model with its correlation at 1 keeps the
    // in-phase component of block 1's first draw; with this spread it is
    // exactly -1, so that the phase divides the quadrature by 0 at every
    // symbol. The arctangent of the infinity is finite: nothing stores it,
    // only the flag shows the fault. The flags of silent blocks are tested
    // in groups; the stop still belongs to block 1.
    for (int threads : {1, 4}) {
        ParameterStore P;
        P = ParameterStore{};
        P.NS = 4;
        P.JU = 16;
        P.M = 1000;
        P.IX = 12345;
        P.V[1] = 4;
        for (int i = 1; i <= 16; ++i) P.A[i] = Store6(0.0625L);
        P.V[2] = 1;
        P.V[3] = 3;
        P.V[4] = 1;
        P.V[6] = 1;
        P.V[7] = 1;
        P.V[8] = 1;
        P.V[9] = 1;
        P.A[171] = Store6(1.0L);
        P.A[151] = Store6(0.5L);
        P.A[133] = Store6(1.0L);
        P.A[132] = Store6(0x1.0121d558dp-1L);
        auto T = std::make_unique<TrialStorage>();
        RunControl control;
        control.threads = threads;
        RunCounts counts;
        const RunStop stop = RunBlockRange(P, *T, {1, P.M}, control, counts);
        EXPECT_EQ(stop.status, kDivisionByZero) << threads;
        EXPECT_EQ(stop.block, 1) << threads;
        EXPECT_EQ(counts.blocks, 0) << threads;
        EXPECT_EQ(ArithmeticFault(), 0);
    }
}

}  // namespace
