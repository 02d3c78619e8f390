// Ends of the run: a normal end, a model's own error stop, and the run-time
// stops of the arithmetic and the file layer. Every way out flushes the
// console first, so nothing written before the stop is lost.
#pragma once

#include <csetjmp>

// Run-time stop statuses.
enum RunTimeStatus : int {
    kReadPastEnd = 100,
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

// Names what a stop with this status would be, where the program knows it:
// the stop line then reads "chansim: <text> (status N)", for example
// "division by zero in the window channel (A[171] = 0)". An empty text
// gives back the plain reason. Set before the arithmetic that may stop.
void SetStopReason(int status, const char* text);

// Flushes the console and ends the program with the given status.
[[noreturn]] void EndProgram(int status);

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
};
// Sets the calling thread's trap (nullptr: stops end the program again).
void SetThreadStopTrap(StopTrap* trap);
