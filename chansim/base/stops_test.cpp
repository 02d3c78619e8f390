#include "base/stops.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <csetjmp>
#include <fcntl.h>
#include <unistd.h>

#include "base/console.h"
#include "base/parameters.h"

namespace {

// Read through volatile so that the compiler cannot fold the faults away.
volatile long double zero = 0.0L;
volatile long double one = 1.0L;
volatile long double minus_one = -1.0L;
volatile long double sink;

// One faulting operation and a use of its result.
void Use(long double x) { sink = x; }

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
    EXPECT_EXIT((InstallArithmeticStops(), Use(std::log(zero)), Use(sink + 1.0L)),
                testing::ExitedWithCode(200), "status 200");
    EXPECT_EXIT((InstallArithmeticStops(), Use(std::log(minus_one)), Use(sink + 1.0L)),
                testing::ExitedWithCode(207), "status 207");
}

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

namespace {

// A way out that takes control back, as a fuzz target does.
sigjmp_buf stop_return;
int caught_status = -1;

void CatchStop(int status, void*) {
    caught_status = status;
    siglongjmp(stop_return, 1);
}

// Runs what inside a caught stop; returns the status it stopped with, or -1
// when it returned normally.
template <typename F>
int StatusOf(F what) {
    caught_status = -1;
    const StopHandler previous = SetStopHandler({CatchStop, nullptr});
    if (sigsetjmp(stop_return, 1) == 0) what();
    SetStopHandler(previous);
    fedisableexcept(FE_ALL_EXCEPT);
    return caught_status;
}

TEST(StopHandler, CatchesEveryKindOfStopWithItsStatus) {
    // The process goes on after each of them.
    EXPECT_EQ(StatusOf([] { RunTimeStop(100); }), 100);
    EXPECT_EQ(StatusOf([] { EndProgram(1); }), 1);
    EXPECT_EQ(StatusOf([] { (void)RoundToInt32(3e9L); }), 207);
    EXPECT_EQ(StatusOf([] { (void)Store6(1e300L); }), 205);
    // From the arithmetic-fault handler, twice in a row: the traps are set
    // again for the second.
    EXPECT_EQ(StatusOf([] { InstallArithmeticStops(); Use(one / zero); Use(sink + 1.0L); }), 200);
    EXPECT_EQ(StatusOf([] { InstallArithmeticStops(); Use(zero / zero); Use(sink + 1.0L); }), 207);
    EXPECT_EQ(StatusOf([] {}), -1);
}

TEST(StopHandler, LostOutputTurnsSuccessIntoStatus101) {
    EXPECT_EXIT(
        {
            const int full = open("/dev/full", O_WRONLY);
            dup2(full, STDOUT_FILENO);
            ConsoleWrite("report");
            EndProgram(0);
        },
        testing::ExitedWithCode(101),
        "^chansim: cannot write the report: No space left on device \\(status 101\\)\n$");
}

}  // namespace
