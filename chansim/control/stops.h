// Ends of the run: a normal end, a model's own error stop, and the run-time
// stops of the arithmetic and the file layer. Every way out flushes the
// console first, so nothing written before the stop is lost.
#pragma once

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
