// The run of a whole configuration: the plain program (no arguments) and
// `chansim [CONFIG] [--set ...] [--quiet] [--format json|csv]`.
#pragma once

#include "app/options.h"

// The plain program: "diplom.ini" of the working directory, its report.
// Ends the program: 0, or the stop's status.
[[noreturn]] void RunPlainProgram();

// The run command with its options: the report, its three lines (--quiet)
// or one record (--format). Ends the program: 0, 130 when stopped by
// Ctrl-C, 101 when the record cannot be written, or the stop's status.
[[noreturn]] void RunRunCommand(const RunOptions& options);
