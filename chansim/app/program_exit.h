// The ends of the chansim program: a normal end, and a stop that the
// engine returned, turned into its message and exit status. Every way out
// flushes the console first, so nothing written before the stop is lost.
#pragma once

#include <string>

#include "base/stops.h"

// Flushes the console and ends the program with the given status; a status
// of 0 becomes the stop 101 "cannot write the report" with the system's
// reason when some of the console output could not be written.
[[noreturn]] void EndProgram(int status);

// Ends the program as the stop says: an error of status 1 (its message is
// on the console) after the key it asks for; a run-time stop (100 and up)
// with its line "chansim: <cause> (status N)" on standard error; any other
// status with "chansim: <cause>" on standard error.
[[noreturn]] void EndWithStop(const RunStop& stop);

// For the machine formats: from now on an error of status 1 ends the
// program with one UTF-8 line on standard error naming the file, the line,
// the record and the reason, "chansim: diplom.ini line 3: \"A[1]\" =
// \"zz\": not a valid number (status 1)", with no key wait; the console's
// messages of such errors are muted (ConsoleMuteErrors).
void UseOneLineErrors(const std::string& config_path);

// Ends the program as EndWithStop does when there is a stop; returns
// otherwise.
inline void ExitOnStop(const RunStop& stop) {
    if (stop) EndWithStop(stop);
}
