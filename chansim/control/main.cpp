// chansim: reads "diplom.ini", checks the code dimensions, simulates M
// blocks through the link and prints the three error probabilities.
#include "control/checks.h"
#include "control/command_line.h"
#include "control/config.h"
#include "control/console.h"
#include "control/parameters.h"
#include "control/run_counts.h"
#include "control/stops.h"
#include "control/sweep_command.h"

namespace {

// The block storage of the run, outside the stack.
TrialStorage Trials;

}  // namespace

int main(int argc, char** argv) {
    RunOptions options;
    ParseCommandLine(argc, argv, options);
    InstallArithmeticStops();
    if (options.sweep.given) EndProgram(RunSweepCommand(options));
    ReadConfiguration(Params);
    CheckParameters(Params);
    ConsoleFlush();  // the screen shows the reading's end while the run goes on
    RunControl control;
    control.threads = options.threads;
    RunCounts counts;
    RunBlockRange(Params, Trials, 1, Params.M, control, counts);
    ResultsFromCounts(Params, counts);
    WriteReport(Params);
    EndProgram(0);
}
