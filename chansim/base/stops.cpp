#include "base/stops.h"

#include <cfenv>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "base/console.h"

namespace {

// Set at start-up (or by a fuzz target or a test), read by every stop.
StopHandler stop_handler = {nullptr, nullptr};

thread_local StopTrap* thread_trap = nullptr;

// Named reasons of the three arithmetic statuses, set before the run.
constexpr int kReasonSize = 512;
char named_reason[3][kReasonSize];

int ReasonSlot(int status) {
    switch (status) {
        case kDivisionByZero: return 0;
        case kFloatOverflow: return 1;
        case kInvalidOperation: return 2;
        default: return -1;
    }
}

[[noreturn]] void Leave(int status) {
    if (stop_handler.leave != nullptr) stop_handler.leave(status, stop_handler.context);
    _exit(status);
}

const char* Reason(int status) {
    const int slot = ReasonSlot(status);
    if (slot >= 0 && named_reason[slot][0] != '\0') return named_reason[slot];
    switch (status) {
        case kReadPastEnd: return "read past end of file";
        case kReportNotWritten: return "cannot write the report";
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
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_DIVBYZERO | FE_INVALID);
}

void SetThreadStopTrap(StopTrap* trap) { thread_trap = trap; }

void SetStopReason(int status, const char* text) {
    const int slot = ReasonSlot(status);
    if (slot < 0) return;
    int i = 0;
    for (; text[i] != '\0' && i < kReasonSize - 1; ++i) named_reason[slot][i] = text[i];
    named_reason[slot][i] = '\0';
}

void RunTimeStop(int status) { RunTimeStopBecause(status, nullptr); }

void RunTimeStopBecause(int status, const char* reason) {
    if (thread_trap != nullptr) {
        thread_trap->status = status;
        size_t i = 0;
        for (; reason != nullptr && reason[i] != '\0' && i + 1 < sizeof thread_trap->reason; ++i)
            thread_trap->reason[i] = reason[i];
        thread_trap->reason[i] = '\0';
        siglongjmp(thread_trap->where, 1);
    }
    // Also reached from the arithmetic-fault handler (reason nullptr): only
    // write(2) here.
    ConsoleFlush();
    ConsoleRestore();
    char line[kReasonSize + 320];
    int len = 0;
    auto append = [&](const char* s) {
        while (*s && len < static_cast<int>(sizeof line) - 1) line[len++] = *s++;
    };
    char number[12];
    int digits = 0;
    for (int v = status < 0 ? -status : status; digits == 0 || v != 0; v /= 10)
        number[digits++] = static_cast<char>('0' + v % 10);
    append("chansim: ");
    append(Reason(status));
    if (reason != nullptr) {
        append(": ");
        append(reason);
    }
    append(" (status ");
    if (status < 0) append("-");
    while (digits > 0 && len < static_cast<int>(sizeof line) - 1) line[len++] = number[--digits];
    append(")\n");
    (void)!write(STDERR_FILENO, line, static_cast<size_t>(len));
    Leave(status);
}

void EndProgram(int status) {
    ConsoleFlush();
    // A run that would end as a success but whose output did not arrive
    // (the report among it) is not one.
    if (status == 0 && ConsoleWriteError() != 0)
        RunTimeStopBecause(kReportNotWritten, std::strerror(ConsoleWriteError()));
    ConsoleRestore();
    Leave(status);
}

StopHandler SetStopHandler(StopHandler handler) {
    const StopHandler previous = stop_handler;
    stop_handler = handler;
    return previous;
}
