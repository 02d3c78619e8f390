// Test support: the stop a piece of the engine comes to, as a value.
#pragma once

#include <unistd.h>

#include "base/console_capture_test.h"
#include "base/stops.h"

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

// For a death test: runs the piece and ends the process with the status of
// its stop after writing out the models' record, as the program ends on it (the
// program's own stop lines are tested with the program); returns when the
// piece goes through.
template <typename F>
void EndAsTheProgram(F what) {
    try {
        what();
    } catch (const EngineStop& e) {
        // What the models wrote into the test's record, as the program
        // writes a run's record before it acts on the stop.
        const std::string text = console_test::TakeModelText();
        (void)!write(STDOUT_FILENO, text.data(), text.size());
        _exit(e.stop.status);
    }
}

}  // namespace stop_test
