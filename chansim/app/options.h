// The options of the chansim program as records: what the command line
// asks for, read by the subcommands. Parsing is in app/command_line.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "chansim sweep ..."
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
    int job_threads = 1;       // --job-threads N: threads of each job of a job folder
    std::string job_time;      // --job-time T: Slurm's time limit of each job ("": Slurm's default)
    std::string collect;       // --collect DIR
};

enum class OutputFormat { kText, kJson, kCsv };  // --format
enum class NoiseForm { kSum12, kNormal };        // --noise

struct RunOptions {
    std::string config_path = "diplom.ini";  // the configuration file
    int threads = 0;                          // 0: every core the process may use
    std::string command;                      // the subcommand given ("" for a run)
    std::vector<std::string> sets;            // "NAME=VALUE" records read after the file
    bool quiet = false;                       // only the result
    OutputFormat format = OutputFormat::kText;
    NoiseForm noise = NoiseForm::kSum12;      // how every Gaussian number is drawn
    bool any_argument = false;                // the program was given arguments
    int64_t seed = INT64_MIN;                 // --seed N (INT64_MIN: not given)
    std::string blocks;                       // --blocks FROM:TO ("": the whole run)
    std::string counts_path;                  // --counts FILE.json of a block range
    long double checkpoint_every = 300.0L;    // --checkpoint-every SECONDS of a block range (0: none)
    std::vector<std::string> merge_files;     // chansim merge FILE.json...
    std::string merge_config;                 // chansim merge --config FILE ("": as recorded)
    std::string merge_refused;                // what a refused merge option was given
    SweepRequest sweep;                       // "chansim sweep ..."
    std::string command_line;                 // the arguments as one line, for the records
    std::string plot_table;                   // chansim plot TABLE
    std::string plot_out;                     // chansim plot --out FILE
};
inline constexpr int64_t kNoSeed = INT64_MIN;
