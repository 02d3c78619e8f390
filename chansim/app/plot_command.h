// `chansim plot TABLE.csv|TABLE.json --out F.svg|F.png`: the plot of a
// saved sweep table drawn again, as the sweep that wrote it draws it.
#pragma once

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/sweep.h"

namespace CLI {
class App;
}

// Registers the subcommand; its arguments go into options.plot_table and
// options.plot_out.
void AddPlotCommand(CLI::App& app, RunOptions& options);

// Reads the text of a sweep table, CSV (a header and one row per point) or
// JSON (the object with "configuration" and "points"), back into the plan
// and points the plot needs: the values, Eb/N0, the counts, what stopped
// each point and whether it met its error target, the noise form, the
// --set records and, where the table has it, the textbook curve. false
// with a one-line reason naming what is missing or wrong.
bool ReadSweepTable(const std::string& text, SweepPlan& plan, std::vector<SweepPoint>& points,
                    std::string& error);

// Splits CSV text into rows of cells: quoted cells may hold commas, line
// breaks and doubled quotes. false when a quote is not closed.
bool SplitCsv(const std::string& text, std::vector<std::vector<std::string>>& rows);

// Runs the subcommand: 0 drawn; 1 the table cannot be read or is not a
// sweep table, or the plot file is refused; 4 gnuplot failed or is missing.
int RunPlotCommand(const RunOptions& options);
