// The block-range commands: `chansim CONFIG --blocks FROM:TO --counts
// FILE.json` counts one range of a run's blocks into a file, and `chansim
// merge FILE.json...` prints what the whole run prints from the files of
// ranges that cover it.
#pragma once

#include <string>

#include "app/options.h"

namespace CLI {
class App;
}

// "FROM:TO" with 1 <= FROM <= TO: "" when it is one, else what is wrong.
std::string CheckBlockRange(const std::string& text);

// Registers `merge FILE.json... [--config FILE]` and the run options.
void AddMergeCommand(CLI::App& app, RunOptions& options);

// Runs the range of options.blocks and writes options.counts_path,
// continuing from the partial counts of an earlier run of the same range
// (PartialCountsPath) and writing them again as a checkpoint every
// options.checkpoint_every seconds. Ends the program: 0 when the file is
// written, 2 when the configuration's blocks do not split, the range is not
// within 1..M or the partial counts belong to another run or range, 143 on
// SIGTERM and 130 on Ctrl-C (the counts so far in the partial file), the
// run-time statuses of the run.
[[noreturn]] void RunShardCommand(const RunOptions& options);

// Reads, checks and merges the files, then reads the configuration they
// were made from (checking that it is the same) and prints the report of
// the whole run. Ends the program: 0, or 2 with one line on standard error
// when the files do not make up one whole run.
[[noreturn]] void RunMergeCommand(const RunOptions& options);
