// "chansim sweep": a configuration run at several values of one parameter,
// or written out as shard jobs for GNU parallel and Slurm, or those jobs'
// results collected.
#pragma once

#include <cstdint>
#include <string>

namespace CLI {
class App;
}
struct RunOptions;

struct SweepRequest {
    bool given = false;        // the sweep subcommand was on the command line
    std::string config;        // configuration file
    std::string param;         // --param NAME
    std::string values;        // --values LIST
    std::string ebn0;          // --ebn0 LIST
    int64_t stop_errors = 0;   // --stop-errors N
    int64_t stop_bit_errors = 0;  // --stop-bit-errors N
    bool early_stop = false;   // --early-stop
    int64_t max_blocks = 0;    // --max-blocks M
    std::string time_limit;    // --time-limit S (text, read as long double)
    std::string format;        // --format csv|json ("": csv, or json after a top-level --format json)
    std::string plot;          // --plot FILE.svg|FILE.png
    std::string jobs;          // --jobs DIR
    int shards = 1;            // --shards K
    std::string collect;       // --collect DIR
};

// Registers the subcommand and its options on the top-level app.
void AddSweepCommand(CLI::App& app, RunOptions& options);

// Runs the subcommand; returns the exit status: 0 done, 1 a bad request
// or configuration (one line on standard error), 3 a collected sweep with
// jobs missing (the table holds what has finished), 4 the table written but
// the plot not drawn.
int RunSweepCommand(const RunOptions& options);
