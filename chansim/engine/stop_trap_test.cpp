#include <gtest/gtest.h>

#include <cfenv>
#include <string>
#include <thread>

#include "base/parameters.h"
#include "base/stops.h"

namespace {

volatile long double trap_zero = 0.0L;
volatile long double trap_one = 1.0L;
volatile long double trap_sink;

// Runs `fault` on a thread of its own with a stop trap set; returns the
// status the trap took back, or 0 when nothing stopped.
template <typename Fault>
int TakenBack(Fault fault) {
    int status = -1;
    std::thread worker([&] {
        StopTrap trap;
        if (sigsetjmp(trap.where, 1) != 0) {
            SetThreadStopTrap(nullptr);
            status = trap.status;
            return;
        }
        feclearexcept(FE_ALL_EXCEPT);
        feenableexcept(FE_DIVBYZERO | FE_INVALID);
        SetThreadStopTrap(&trap);
        fault();
        SetThreadStopTrap(nullptr);
        status = 0;
    });
    worker.join();
    return status;
}

// Two division faults taken back one after the other on the same thread:
// the second is only caught if the jump gave SIGFPE back to the thread.
int TwiceOnOneThread() {
    int taken = 0;
    std::thread worker([&] {
        for (int i = 0; i < 2; ++i) {
            StopTrap trap;
            if (sigsetjmp(trap.where, 1) != 0) {
                SetThreadStopTrap(nullptr);
                if (trap.status == 200) ++taken;
                continue;
            }
            feclearexcept(FE_ALL_EXCEPT);
            feenableexcept(FE_DIVBYZERO | FE_INVALID);
            SetThreadStopTrap(&trap);
            trap_sink = trap_one / trap_zero;
            trap_sink = trap_sink + 1;
            SetThreadStopTrap(nullptr);
        }
    });
    worker.join();
    return taken;
}

}  // namespace

TEST(StopTrapDeathTest, StopsOfATrappedThreadComeBackAndTheProgramGoesOn) {
    // In a child process: the arithmetic-fault handler is installed there.
    EXPECT_EXIT(
        {
            InstallArithmeticStops();
            const int division = TakenBack([] {
                trap_sink = trap_one / trap_zero;
                trap_sink = trap_sink + 1;
            });
            const int invalid = TakenBack([] {
                trap_sink = trap_zero / trap_zero;
                trap_sink = trap_sink + 1;
            });
            const int overflow = TakenBack([] { trap_sink = Store6(1e39L).v; });
            const int none = TakenBack([] { trap_sink = trap_one / 3.0L; });
            const int twice = TwiceOnOneThread();
            if (division == 200 && invalid == 207 && overflow == 205 && none == 0 && twice == 2) {
                // Without a trap the stop ends the program as before.
                trap_sink = trap_one / trap_zero;
                trap_sink = trap_sink + 1;
            }
            std::exit(3);
        },
        testing::ExitedWithCode(200), "^chansim: division by zero");
}

TEST(StopTrap, TheReasonOfAStopComesBackWithIt) {
    std::string reason;
    int status = 0;
    std::thread worker([&] {
        StopTrap trap;
        if (sigsetjmp(trap.where, 1) != 0) {
            SetThreadStopTrap(nullptr);
            status = trap.status;
            reason = trap.reason;
            return;
        }
        SetThreadStopTrap(&trap);
        char text[] = "a reason in a buffer of the stopping frame";
        RunTimeStopBecause(103, text);
    });
    worker.join();
    EXPECT_EQ(status, 103);
    EXPECT_EQ(reason, "a reason in a buffer of the stopping frame");
}
