// Command-line parsing with CLI11.
#include "control/command_line.h"
#include "control/sweep_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>

void ParseCommandLine(int argc, char** argv, RunOptions& options) {
    // Returning here leaves every option at its initial value.
    if (argc <= 1) return;  // the plain run: nothing to parse
    CLI::App app{"chansim: Monte-Carlo simulation of a coded digital radio link"};
    // Typing 0 is refused by the range check, so 0 keeps its meaning of "not given".
    app.add_option("--threads", options.threads,
                   "worker threads (default: every core the process may use; 1: one thread)")
        ->check(CLI::Range(1, 1024));
    AddSweepCommand(app, options);
    try {
        // CallForHelp is itself a ParseError, so its handler must stand first, or asking for help
        // would end with status 2.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        std::exit(0);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "chansim: %s\n", e.what());
        std::exit(2);
    }
}
