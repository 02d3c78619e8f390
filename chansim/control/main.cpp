// chansim: reads "diplom.ini", checks the code dimensions, simulates M
// blocks through the link and prints the three error probabilities.
#include "control/checks.h"
#include "control/command_line.h"
#include "control/config.h"
#include "control/console.h"
#include "control/descriptors.h"
#include "control/parameters.h"
#include "control/stops.h"
#include "control/trials.h"

namespace {

// The block storage of the run, outside the stack.
TrialStorage Trials;

}  // namespace

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    RunOptions options;
    ParseCommandLine(argc, argv, options);
    InstallArithmeticStops();
    ReadConfiguration(Params);
    CheckParameters(Params);
    ConsoleFlush();  // the screen shows the reading's end while the run goes on
    RunTrials(Params, Trials);
    WriteReport(Params);
    EndProgram(0);
}
