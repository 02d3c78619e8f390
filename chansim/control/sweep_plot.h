// The error-rate curve of a sweep, drawn by gnuplot run as a child process.
#pragma once

#include <string>
#include <vector>

#include "control/sweep.h"

// Whether `path` names a plot file we can draw (".svg" or ".png") and
// write (its folder takes a new file); false with a one-line reason.
bool CheckPlotPath(const std::string& path, std::string& error);

// The gnuplot script: rates on a log axis against the parameter or Eb/N0,
// error bars from the 95 % intervals, and the textbook curve of uncoded
// antipodal signalling where the configuration is that. `output` is the
// file gnuplot writes, `png` chooses PNG rather than SVG. false when there
// is nothing to draw on a log axis.
bool PlotScript(const SweepPlan& plan, const std::vector<SweepPoint>& points,
                const std::string& output, bool png, std::string& script, std::string& error);

// Draws the plot into `path` through a temporary file renamed at the end.
// false with a one-line reason (gnuplot missing, gnuplot failed, nothing to
// draw, file not writable); no partial file is left under `path`.
bool DrawPlot(const SweepPlan& plan, const std::vector<SweepPoint>& points,
              const std::string& path, std::string& error);
