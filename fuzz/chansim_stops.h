// Running a piece of chansim with its stops caught: the status a stop ends
// with comes back instead of ending the process.
#pragma once

#include <cfenv>
#include <csetjmp>

#include "base/console.h"
#include "base/stops.h"

namespace chansim_fuzz {

inline sigjmp_buf stop_return;
inline int stop_status = 0;

inline void CatchStop(int status, void*) {
    stop_status = status;
    siglongjmp(stop_return, 1);
}

// The statuses a run may end with: the error stops of the stages (1), a
// block range the configuration cannot run (2), the report that cannot be
// written (101), the run-time stops (100, 103, 200, 205, 207).
inline bool Documented(int status) {
    switch (status) {
        case 1: case 2: case 100: case 101: case 103: case 200: case 205: case 207: return true;
        default: return false;
    }
}

// Calls what() with the arithmetic traps set and every stop caught; returns
// -1 when it returned normally, else the stop's status. The traps are off
// again afterwards, as the fuzzing engine expects.
template <typename F>
int RunCaught(F what) {
    volatile int status = -1;
    InstallArithmeticStops();
    const StopHandler previous = SetStopHandler({CatchStop, nullptr});
    if (sigsetjmp(stop_return, 1) == 0) {
        what();
    } else {
        status = stop_status;
    }
    SetStopHandler(previous);
    fedisableexcept(FE_ALL_EXCEPT);
    feclearexcept(FE_ALL_EXCEPT);
    ConsoleFlush();
    return status;
}

}  // namespace chansim_fuzz
