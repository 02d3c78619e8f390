// Test support: the stop a piece of the engine comes to, as a value.
#pragma once

#include "control/program_exit.h"
#include "control/stops.h"

namespace stop_test {

// The status the piece stops with: the stop it raises, or else the
// arithmetic fault its flags show when it returns (what the test at the
// end of the block finds); 0 when it goes through. The flags are lowered
// before and after.
template <typename F>
int StopStatusOf(F what) {
    ClearArithmeticFaults();
    int status = 0;
    try {
        what();
        status = ArithmeticFault();
    } catch (const EngineStop& e) {
        status = e.stop.status;
    }
    ClearArithmeticFaults();
    return status;
}

// For a death test: runs the piece and ends the process as the program
// ends on its stop (an error of status 1 after flushing the console);
// returns when the piece goes through.
template <typename F>
void EndAsTheProgram(F what) {
    try {
        what();
    } catch (const EngineStop& e) {
        EndWithStop(e.stop);
    }
}

}  // namespace stop_test
