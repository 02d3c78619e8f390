// The command line of chansim. With no arguments the program runs exactly
// as it always has: "diplom.ini" in the working directory, one report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
}

enum class OutputFormat { kText, kJson, kCsv };
enum class NoiseForm { kSum12, kNormal };

#include "app/sweep_command.h"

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
    std::vector<std::string> merge_files;     // chansim merge FILE.json...
    std::string merge_config;                 // chansim merge --config FILE ("": as recorded)
    std::string merge_refused;                // what a refused merge option was given
    SweepRequest sweep;                       // "chansim sweep ..."
    std::string command_line;                 // the arguments as one line, for the records
    std::string plot_table;                   // chansim plot TABLE
    std::string plot_out;                     // chansim plot --out FILE
};
inline constexpr int64_t kNoSeed = INT64_MIN;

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
