/*
 * Checks that arithmetic faults and run-time stops end the process with the expected status and
 * message. The stops run in the child process of a death test, so the traps set by
 * InstallArithmeticStops do not stay on in the test program.
 */
#include "control/stops.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Read through volatile so that the compiler cannot fold the faults away.
volatile long double zero = 0.0L;
volatile long double one = 1.0L;
volatile long double minus_one = -1.0L;
volatile long double sink;

// One faulting operation and a use of its result.
void Use(long double x) { sink = x; }

// The x87 reports a trapped fault at a later floating-point instruction, not at the one that
// caused it. The second Use makes sure that such an instruction follows.
TEST(ArithmeticStops, DivisionByZero) {
    EXPECT_EXIT((InstallArithmeticStops(), Use(one / zero), Use(sink + 1.0L)),
                testing::ExitedWithCode(200), "^chansim: division by zero \\(status 200\\)");
}

TEST(ArithmeticStops, ZeroByZero) {
    EXPECT_EXIT((InstallArithmeticStops(), Use(zero / zero), Use(sink + 1.0L)),
                testing::ExitedWithCode(207),
                "^chansim: invalid floating-point operation \\(status 207\\)");
}

TEST(ArithmeticStops, RootOfNegative) {
    EXPECT_EXIT((InstallArithmeticStops(), Use(std::sqrt(minus_one)), Use(sink + 1.0L)),
                testing::ExitedWithCode(207), "status 207");
}

TEST(ArithmeticStops, LogarithmOfZeroAndOfNegative) {
    // The logarithm has a pole at zero, which counts as a division by zero, while a negative
    // argument is an invalid operation.
    EXPECT_EXIT((InstallArithmeticStops(), Use(std::log(zero)), Use(sink + 1.0L)),
                testing::ExitedWithCode(200), "status 200");
    EXPECT_EXIT((InstallArithmeticStops(), Use(std::log(minus_one)), Use(sink + 1.0L)),
                testing::ExitedWithCode(207), "status 207");
}

// 2^20000 and 2^-20000 lie outside the long double range, whose largest exponent is 16383. Status
// 0 shows that the run got as far as EndProgram.
TEST(ArithmeticStops, QuietArithmeticGoesOn) {
    // Overflow, underflow and inexact results do not stop the run.
    EXPECT_EXIT((InstallArithmeticStops(), Use(one / 3.0L), Use(std::ldexp(one, 20000)),
                 Use(std::ldexp(one, -20000)), EndProgram(0)),
                testing::ExitedWithCode(0), "");
}

TEST(RunTimeStops, MessageAndStatus) {
    EXPECT_EXIT(RunTimeStop(100), testing::ExitedWithCode(100),
                "^chansim: read past end of file \\(status 100\\)\n$");
    EXPECT_EXIT(RunTimeStop(103), testing::ExitedWithCode(103), "file not open \\(status 103\\)");
    EXPECT_EXIT(RunTimeStop(205), testing::ExitedWithCode(205),
                "floating-point overflow \\(status 205\\)");
}

}  // namespace
