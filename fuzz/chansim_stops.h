// Running a piece of chansim and taking the status its stop comes back
// with: the engine returns every stop as a value, so nothing here jumps or
// ends the process, and whatever the piece owned is freed on the way back.
#pragma once

#include "app/console.h"
#include "base/stops.h"

namespace chansim_fuzz {

// The statuses a run may end with: the error stops of the stages (1), a
// block range the configuration cannot run (2), the report that cannot be
// written (101), the run-time stops (100, 103, 200, 205, 207).
inline bool Documented(int status) {
    switch (status) {
        case 1: case 2: case 100: case 101: case 103: case 200: case 205: case 207: return true;
        default: return false;
    }
}

// Calls what(), which returns the first stop of the stages it runs (status
// 0 for none); returns -1 when it went through, else the stop's status.
// The flags are down afterwards, as the fuzzing engine expects.
template <typename F>
int RunCaught(F what) {
    const RunStop stop = what();
    ClearArithmeticFaults();
    ConsoleFlush();
    return stop ? stop.status : -1;
}

}  // namespace chansim_fuzz
