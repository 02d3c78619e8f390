// The command line of chansim. With no arguments the program runs exactly
// as it always has: "diplom.ini" in the working directory, one report.
#pragma once

#include "app/options.h"

namespace CLI {
class App;
}

// Parses the arguments into the options. On --help or --version it prints
// and ends the program with status 0; on a bad argument it writes one line
// on standard error and ends the program with status 2. --seed N is turned
// into the record IX=N after the --set records.
void ParseCommandLine(int argc, char** argv, RunOptions& options);
// The same parsing without ending the program: -1 when the program goes on
// with the options, else the status ParseCommandLine ends it with (after the
// same output).
int ParseCommandLineStatus(int argc, char** argv, RunOptions& options);

// Adds the options of a run (--set, --seed, --quiet, --format, --noise) to
// an app, so that a subcommand that runs or reads a configuration takes
// them too.
void AddRunOptions(CLI::App& app, RunOptions& options);

// The options of AddRunOptions that only choose how the result is shown
// (--quiet, --format): all that a merge of counts files takes.
void AddReportOptions(CLI::App& app, RunOptions& options);
