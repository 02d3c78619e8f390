// The command line of chansim. With no arguments the program runs exactly
// as it always has: "diplom.ini" in the working directory, one report.
#pragma once

#include <string>

#include "control/sweep_command.h"

struct RunOptions {
    std::string config_path = "diplom.ini";  // the configuration file
    int threads = 0;                          // 0: every core the process may use
    SweepRequest sweep;                       // "chansim sweep ..."
};

// Parses the arguments into the options. On --help or --version it prints
// and ends the program with status 0; on a bad argument it writes one line
// on standard error and ends the program with status 2.
void ParseCommandLine(int argc, char** argv, RunOptions& options);
