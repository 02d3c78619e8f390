// The commands of the command line that compute without the menu: one
// table, the pass list and the pass plots. Each reads the orbit file once,
// writes its output under a temporary name renamed when complete (or to
// standard output), and returns the exit status: 0 done; 1 when the zone
// search cannot go on (its message or diagnostic on standard error); 2 for
// a bad orbit file, an output that cannot be written, a pass that does not
// exist or a plot that cannot be drawn, with one line on standard error.
#pragma once

#include <string>
#include <vector>

#include "console/options.h"
#include "files/pass_plot.h"
#include "base/records.h"
#include "passes/passes.h"

int RunTableCommand(const CommandOptions& options);
int RunPassesCommand(const CommandOptions& options);
int RunPlotCommand(const CommandOptions& options);

// The records of an orbit file, read and checked as the menu program checks
// them: false with the one-line message (without the program's name).
bool LoadOrbitRecords(const std::string& path, OrbitRecords& records, std::string& message);

// Why a pass search over an orbit file's model cannot go on, for a step
// other than Pass, Finished and DiagnosticStop.
const char* PassSearchFailure(PassStep step);

// Shared with the real-satellite commands: the one-line report of an output
// failure (returns 2), writing a whole text to a file descriptor, and one
// pass picture into its file (0, or 2 after one line on standard error),
// which may be none of the run's input files.
struct OutputFile;
int OutputFailure(const char* what, const OutputFile& out);
bool WriteAll(int fd, const std::string& text, int& error_number);
int DrawOne(const PassPlot& plot, const std::string& path, const std::vector<std::string>& inputs);
