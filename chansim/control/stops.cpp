/*
 * Ends the process with a status, for an ordinary end or for a run-time stop. Once
 * InstallArithmeticStops has run, a trapped fault arrives as SIGFPE, and its handler turns the
 * signal code into a status for RunTimeStop. Both ends flush the console themselves, because _exit
 * runs no exit handlers.
 */
#include "control/stops.h"

#include <cfenv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "control/console.h"

namespace {

const char* Reason(int status) {
    switch (status) {
        case kReadPastEnd: return "read past end of file";
        case kFileNotOpen: return "file not open";
        case kDivisionByZero: return "division by zero";
        case kFloatOverflow: return "floating-point overflow";
        case kInvalidOperation: return "invalid floating-point operation";
        default: return "run-time error";
    }
}

void OnArithmeticFault(int, siginfo_t* info, void*) {
    const int status = (info->si_code == FPE_FLTDIV || info->si_code == FPE_INTDIV)
                           ? kDivisionByZero
                           : (info->si_code == FPE_FLTOVF ? kFloatOverflow : kInvalidOperation);
    RunTimeStop(status);
}

}  // namespace

void InstallArithmeticStops() {
    struct sigaction sa {};
    sa.sa_sigaction = OnArithmeticFault;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGFPE, &sa, nullptr);
    // Flags left from earlier arithmetic must go before the traps are on, or the next x87
    // instruction would stop for an old fault.
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_DIVBYZERO | FE_INVALID);
}

void RunTimeStop(int status) {
    ConsoleFlush();
    char line[96];
    const int len = std::snprintf(line, sizeof line, "chansim: %s (status %d)\n", Reason(status), status);
    if (len > 0) (void)!write(STDERR_FILENO, line, static_cast<size_t>(len));
    _exit(status);
}

void EndProgram(int status) {
    ConsoleFlush();
    _exit(status);
}
