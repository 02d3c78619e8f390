// What every fuzz target shares: a scratch working directory for the input
// files the programs read by name, the standard descriptors pointed away
// from the fuzzer's own output, and a failed assertion that stops the run
// as a finding in every build (a fuzzer crash, or a replay failure).
#pragma once

#include <cstddef>
#include <cstdint>

// Once per process: makes a scratch directory the working directory (so
// every path handed to a target must be absolute), removed again at the
// normal end of the process; puts
// /dev/null on standard input and standard output (the programs' screens
// go nowhere, key waits see end of input) and leaves standard error alone.
void FuzzStartUp();

// Writes the bytes as the named file of the scratch directory.
void FuzzWriteFile(const char* name, const uint8_t* data, size_t size);

// The descriptor that the next open() will get; a run that is cut off by a
// stop can leave its input file open on it, and FuzzCloseFrom closes every
// descriptor from this one up again.
int FuzzLowestFreeDescriptor();
void FuzzCloseFrom(int first);

// A broken promise: one line on standard error naming it, then abort().
[[noreturn]] void FuzzFail(const char* what, double value);
#define FUZZ_CHECK(condition, value) \
    do {                             \
        if (!(condition)) FuzzFail(#condition, static_cast<double>(value)); \
    } while (0)
