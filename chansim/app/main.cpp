// chansim: reads "diplom.ini", checks the code dimensions, simulates M
// blocks through the link and prints the three error probabilities.
// Arguments choose another configuration, extra records, the output form
// and the subcommands; with none the program runs as it always has.
#include "app/check_command.h"
#include "app/command_line.h"
#include "app/merge_command.h"
#include "app/plot_command.h"
#include "app/program_exit.h"
#include "app/run_command.h"
#include "app/sweep_command.h"
#include "base/descriptors.h"

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    RunOptions options;
    ParseCommandLine(argc, argv, options);
    if (!options.any_argument) RunPlainProgram();
    if (options.command == "check") return RunCheckCommand(options);
    if (options.command == "sweep") EndProgram(RunSweepCommand(options));
    if (options.command == "merge") RunMergeCommand(options);
    if (options.command == "plot") return RunPlotCommand(options);
    if (!options.blocks.empty()) RunShardCommand(options);
    RunRunCommand(options);
}
