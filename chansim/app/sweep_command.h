// "chansim sweep": a configuration run at several values of one parameter,
// or written out as shard jobs for GNU parallel and Slurm, or those jobs'
// results collected.
#pragma once

#include "app/options.h"

namespace CLI {
class App;
}

// Registers the subcommand and its options on the top-level app.
void AddSweepCommand(CLI::App& app, RunOptions& options);

// Runs the subcommand; returns the exit status: 0 done, 1 a bad request
// or configuration (one line on standard error), 3 a collected sweep with
// jobs missing (the table holds what has finished), 4 the table written but
// the plot not drawn.
int RunSweepCommand(const RunOptions& options);
