/*
 * Checks the path from a floating-point fault to the end of a run. A faulting operation only
 * raises a sticky processor flag; the flag is later read as a status, thrown as an EngineStop, or
 * taken as the cause of an explicit stop that follows it. A RunStop in turn becomes one line of
 * text and an exit status. The tests that read the flags directly clear them first, since a flag
 * raised by one case stays up for the next.
 */
#include "base/stops.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/parameters.h"
#include "app/program_exit.h"
#include "base/stop_status_test.h"

namespace {

using stop_test::StopStatusOf;

// Read through volatile so that the compiler cannot fold the faults away.
volatile long double zero = 0.0L;
volatile long double one = 1.0L;
volatile long double minus_one = -1.0L;
// Also feeds the last result on: after one / zero it holds an infinity, which a case can hand to
// Store6 or subtract from itself to get a NaN.
volatile long double sink;

// One faulting operation and a use of its result.
void Use(long double x) { sink = x; }

TEST(ArithmeticStops, TheFlagsGiveTheStatus) {
    const struct {
        void (*fault)();
        int status;
    } cases[] = {
        {[] { Use(one / zero); }, kDivisionByZero},
        {[] { Use(zero / zero); }, kInvalidOperation},
        {[] { Use(std::sqrt(minus_one)); }, kInvalidOperation},
        {[] { Use(std::log(zero)); }, kDivisionByZero},
        {[] { Use(std::log(minus_one)); }, kInvalidOperation},
        // Overflow, underflow and inexact results do not stop the run.
        {[] { Use(one / 3.0L); Use(std::ldexp(one, 20000)); Use(std::ldexp(one, -20000)); }, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(StopStatusOf(c.fault), c.status);
}

volatile double zero_d = 0.0;
volatile double one_d = 1.0;
volatile double sink_d;

TEST(ArithmeticStops, TheDirectReadOfTheFlagsSeesBothUnits) {
    // x87 (long double) and SSE (double) faults, each flag on its own.
    const struct {
        void (*fault)();
        int status;
    } cases[] = {
        {[] { Use(one / zero); }, kDivisionByZero},
        {[] { Use(zero / zero); }, kInvalidOperation},
        {[] { sink_d = one_d / zero_d; }, kDivisionByZero},
        {[] { sink_d = zero_d / zero_d; }, kInvalidOperation},
        {[] { sink_d = one_d / 3.0; }, 0},
    };
    for (const auto& c : cases) {
        // Without this the invalid operation of the fourth row would still be up when 1/3, which
        // is merely inexact, is expected to give 0.
        ClearArithmeticFaults();
        EXPECT_FALSE(ArithmeticFlagsUp());
        c.fault();
        EXPECT_EQ(ArithmeticFlagsUp(), c.status != 0) << c.status;
        EXPECT_EQ(ArithmeticFault(), c.status);
        ClearArithmeticFaults();
    }
}

TEST(ArithmeticStops, AnEarlierFaultIsTheStopOfALaterExplicitOne) {
    // A store out of range stops with 205 on its own, with the status of a
    // fault before it otherwise.
    EXPECT_EQ(StopStatusOf([] { Store6(1e39L); }), kFloatOverflow);
    // sink is infinite here, so Store6 alone would stop with 205; the expected status shows that
    // the flag raised by the division goes before it.
    EXPECT_EQ(StopStatusOf([] { Use(one / zero); Store6(sink); }), kDivisionByZero);
    EXPECT_EQ(StopStatusOf([] { Use(zero / zero); Store6(sink); }), kInvalidOperation);
    EXPECT_EQ(StopStatusOf([] { Use(zero / zero); RoundToInt32(3e9L); }), kInvalidOperation);
    EXPECT_EQ(StopStatusOf([] { RoundToInt32(3e9L); }), kInvalidOperation);
    // Both flags up: the division came first (its infinity made the NaN).
    EXPECT_EQ(StopStatusOf([] { Use(one / zero); Use(sink - sink); }), kDivisionByZero);
}

TEST(ArithmeticStops, ATestPointThrowsOnlyWhenAFlagIsUp) {
    ClearArithmeticFaults();
    EXPECT_NO_THROW(StopOnArithmeticFault());
    Use(zero / zero);
    try {
        StopOnArithmeticFault();
        // Reached only if nothing was thrown; without it a missing stop would pass unnoticed, the
        // checks being in the handler.
        ADD_FAILURE() << "no stop";
    } catch (const EngineStop& e) {
        EXPECT_EQ(e.stop.status, kInvalidOperation);
        EXPECT_EQ(e.stop.cause, "invalid floating-point operation");
    }
    ClearArithmeticFaults();
    EXPECT_EQ(ArithmeticFault(), 0);
}

TEST(RunTimeStops, StopLines) {
    // An empty cause is replaced by the standing words for the status, a given one is printed
    // instead of them, and a detail follows the cause after a colon.
    const struct {
        int status;
        const char* cause;
        const char* detail;
        const char* line;
    } cases[] = {
        {100, "", "", "chansim: read past end of file (status 100)\n"},
        {103, "", "", "chansim: file not open (status 103)\n"},
        {103, "file not open", "Is a directory", "chansim: file not open: Is a directory (status 103)\n"},
        {205, "", "", "chansim: floating-point overflow (status 205)\n"},
        {200, "division by zero in the window channel (A[171] = 0)", "",
         "chansim: division by zero in the window channel (A[171] = 0) (status 200)\n"},
    };
    for (const auto& c : cases) {
        RunStop stop;
        stop.status = c.status;
        stop.cause = c.cause;
        stop.detail = c.detail;
        EXPECT_EQ(StopLine(stop), c.line);
    }
}

// EXPECT_EXIT runs the call in a child process, so the program's end does not end the tests, and
// matches the pattern against the child's stderr.
TEST(RunTimeStopsDeathTest, TheProgramEndsWithTheStatusAndTheLine) {
    RunStop stop;
    stop.status = kReadPastEnd;
    EXPECT_EXIT(EndWithStop(stop), testing::ExitedWithCode(100),
                "^chansim: read past end of file \\(status 100\\)\n$");
    // Status 2 prints its cause without a "(status 2)" tail: the pattern's closing $ would not
    // match one.
    stop.status = 2;
    stop.cause = "blocks from 5 on cannot be run on their own: a reason";
    EXPECT_EXIT(EndWithStop(stop), testing::ExitedWithCode(2),
                "^chansim: blocks from 5 on cannot be run on their own: a reason\n$");
    EXPECT_EXIT(EndProgram(1), testing::ExitedWithCode(1), "");
}

TEST(RunTimeStops, RaisedStopsCarryTheirWords) {
    try {
        // These words replace the cause, while RaiseStop below adds its words after the standing
        // cause.
        RaiseStopWithCause(kInvalidOperation, "JU = 1E10 does not fit a 32-bit integer");
    } catch (const EngineStop& e) {
        EXPECT_EQ(e.stop.status, kInvalidOperation);
        EXPECT_EQ(StopLine(e.stop),
                  "chansim: JU = 1E10 does not fit a 32-bit integer (status 207)\n");
    }
    try {
        RaiseStop(kFileNotOpen, "No such device");
    } catch (const EngineStop& e) {
        EXPECT_EQ(StopLine(e.stop), "chansim: file not open: No such device (status 103)\n");
    }
}

}  // namespace
