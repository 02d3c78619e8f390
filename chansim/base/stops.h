// Stops as values. Every way a stage can end a run early, an error of the
// configuration or of the checks (status 1), a block range that cannot run
// (2), a file that ends inside a record (100), a file that cannot be opened
// (103) and the arithmetic faults of the models (200, 205, 207), comes back
// to the caller as a RunStop; the engine never ends the process. The
// program turns a RunStop into its message line and exit status
// (app/program_exit.h).
//
// Arithmetic faults are found without traps, from the floating-point status
// flags tested at defined points (see docs/architecture.md): at the end of
// every block, at every explicit stop (a store out of range, an integer
// conversion that does not fit, a selector outside its list), before any
// text a block writes, and inside the few models that can raise both a
// division by zero and an invalid operation before their next store.
#pragma once

#include <cstdint>
#include <string>

// Run-time stop statuses.
enum RunTimeStatus : int {
    kReadPastEnd = 100,
    kReportNotWritten = 101,
    kFileNotOpen = 103,
    kDivisionByZero = 200,
    kFloatOverflow = 205,
    kInvalidOperation = 207,
};

struct RunStop {
    int status = 0;      // 0: the stage went through
    // The words of the stop line before the status: "division by zero in
    // the window channel (A[171] = 0)", "file not open". Empty for the
    // errors whose message the console has shown (status 1).
    std::string cause;
    std::string detail;  // the system's reason after the cause ("No such file or directory"), or empty
    int64_t block = 0;   // the block where a run stopped (0: before the first block)
    int64_t line = 0;    // the file line of the record an error names (0: none, or a --set record)
    std::string record;  // the name of the record an error names, as the file writes it (code page 866)
    // Errors of status 1: the message as the console showed it (UTF-8),
    // and whether the program waits for a key before it ends.
    std::string message;
    bool wait_for_key = false;
    // Errors of status 1: what is wrong in plain English words, naming the
    // record or the entries ("\"A[1]\" = \"zz\": not a valid number"), and
    // whether the record is a --set record rather than a line of the file.
    std::string reason;
    bool set_record = false;
    explicit operator bool() const { return status != 0; }
};

// How a stop leaves the models: thrown where it is found and caught by the
// engine's entry points (reading, checks, block ranges), which hand it on
// as a RunStop. It never leaves the engine.
struct EngineStop {
    RunStop stop;
};

// The status of the first arithmetic fault since the flags were cleared:
// 200 for a division by zero, 207 for an invalid operation, 0 for none.
// When both flags are up, the division came first: the infinity it gives
// can raise the invalid flag in what follows, while a NaN passes through
// arithmetic without raising a division by zero and is caught at its
// first store (the models where that does not hold test in between).
int ArithmeticFault();
// Lowers the division-by-zero and invalid-operation flags of this thread.
void ClearArithmeticFaults();

// Whether a division-by-zero or invalid-operation flag is up: the x87
// status word and the SSE control-and-status register read directly (both
// keep the invalid flag in bit 0 and the division flag in bit 2), which
// costs a few cycles where the library call costs several times that; it
// runs once per block.
inline bool ArithmeticFlagsUp() {
#if defined(__x86_64__) && defined(__GNUC__)
    unsigned short x87_status;
    unsigned int sse_status;
    __asm__ volatile("fnstsw %0" : "=am"(x87_status) : : "memory");
    __asm__ volatile("stmxcsr %0" : "=m"(sse_status) : : "memory");
    return ((x87_status | sse_status) & 0x5u) != 0;
#else
    return ArithmeticFault() != 0;
#endif
}

// Throws the arithmetic fault whose flag is up.
[[noreturn]] void RaiseArithmeticFault();
// A test point: throws the arithmetic fault when a flag is up.
inline void StopOnArithmeticFault() {
    if (ArithmeticFlagsUp()) RaiseArithmeticFault();
}

// Throws the stop with this status (and the system's reason, when given),
// unless an arithmetic fault came before it: that one is the stop then.
[[noreturn]] void RaiseStop(int status, const char* detail = nullptr);
// The same with the words of the stop line given ("JU = 1E10 does not fit
// a 32-bit integer").
[[noreturn]] void RaiseStopWithCause(int status, const std::string& cause);
// An error of status 1 whose message the console has just shown.
[[noreturn]] void RaiseError(const char* message, bool wait_for_key = false, int64_t line = 0);
// The same with the reason in English words (RunStop::reason).
[[noreturn]] void RaiseErrorWithReason(const char* message, const std::string& reason,
                                       bool wait_for_key = false, int64_t line = 0,
                                       bool set_record = false);

// The plain words of a status: "division by zero", "file not open".
const char* PlainStopReason(int status);

// The stop line the program writes on standard error for a run-time stop:
// "chansim: <cause>[: <detail>] (status N)" and a line break.
std::string StopLine(const RunStop& stop);
