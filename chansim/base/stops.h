// Ends of the run: a normal end, a model's own error stop, and the run-time
// stops of the arithmetic and the file layer. Every way out flushes the
// console first, so nothing written before the stop is lost.
#pragma once

#include <csetjmp>

// Run-time stop statuses.
enum RunTimeStatus : int {
    kReadPastEnd = 100,
    kReportNotWritten = 101,
    kFileNotOpen = 103,
    kDivisionByZero = 200,
    kFloatOverflow = 205,
    kInvalidOperation = 207,
};

// Traps the x87 division-by-zero and invalid-operation exceptions so that a
// real division by zero ends the run with status 200 and 0/0, the root or
// logarithm of a negative number and the like with 207. Called once at
// start-up, before any real arithmetic.
void InstallArithmeticStops();

// Writes "chansim: <reason> (status N)" on standard error and ends the
// program with that status.
[[noreturn]] void RunTimeStop(int status);
// The same with a reason after the status's own words:
// "chansim: <status reason>: <reason> (status N)". Not for signal handlers.
[[noreturn]] void RunTimeStopBecause(int status, const char* reason);

// Names what a stop with this status would be, where the program knows it:
// the stop line then reads "chansim: <text> (status N)", for example
// "division by zero in the window channel (A[171] = 0)". An empty text
// gives back the plain reason. Set before the arithmetic that may stop.
void SetStopReason(int status, const char* text);

// A worker thread of a run split over several threads takes its run-time
// stops back instead of ending the program, since a block before its own
// range, on another thread, may stop first: the stop that the one-thread
// run would report is chosen when all threads are done. With a trap set
// for the calling thread, RunTimeStop writes nothing, records the status in
// the trap and jumps back to the point saved there with sigsetjmp(where, 1)
// (the signal mask comes back with it, so a stop from the arithmetic-fault
// handler leaves SIGFPE unblocked; the x87 traps are off afterwards).
struct StopTrap {
    sigjmp_buf where;
    volatile int status;
    char reason[256];  // the reason given with the stop ("" for none), copied
};
// Sets the calling thread's trap (nullptr: stops end the program again).
void SetThreadStopTrap(StopTrap* trap);

// Flushes the console and ends the program with the given status; a status
// of 0 becomes the stop 101 "cannot write the report" with the system's
// reason when some of the console output could not be written.
[[noreturn]] void EndProgram(int status);

// The one way out that every stop above takes after its own output: the
// normal end, the error stops of the stages, the run-time stops and the
// arithmetic-fault handler all call `leave` with the exit status (a worker
// thread with a StopTrap set takes its run-time stops back before that,
// above). The default ends the process at once (_exit). A fuzz target or a test sets
// one that takes control back, for example by siglongjmp to a point saved
// with sigsetjmp(..., 1); it may be called from the SIGFPE handler, so it
// may only do what is safe there, and it must not return (when it does, the
// process ends with the status all the same). After a stop taken back from
// the arithmetic-fault handler the traps are off: call
// InstallArithmeticStops() again before the next run.
struct StopHandler {
    void (*leave)(int status, void* context);  // nullptr: end the process
    void* context;                             // handed to leave unchanged
};
// Sets the way out for all later stops; returns the one it replaces.
StopHandler SetStopHandler(StopHandler handler);
