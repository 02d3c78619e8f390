// SIGTERM (a batch system's time limit, a pre-emption, kill) and Ctrl-C
// stop a run or a sweep after whole blocks, and it ends with what it has
// counted. The handler only stores into lock-free atomics and puts the
// signal's default action back with sigaction (both async-signal-safe), so
// that the same signal a second time ends the program at once.
#pragma once

#include <atomic>

// Catches SIGTERM and SIGINT from now on (calls restarted, SA_RESTART).
void CatchStopSignals();

// Raised by the first of the two signals: the run's cancel flag.
std::atomic<bool>& StopSignalFlag();

// The signal that raised the flag (SIGTERM or SIGINT), 0 before one came.
int StopSignalNumber();

// How the messages name the signal that came: "SIGTERM" or "Ctrl-C".
const char* StopSignalName();

// The status of a program stopped by it: 143 for SIGTERM, 130 for Ctrl-C.
int StopSignalStatus();
