// The error-rate curve of a sweep, drawn by gnuplot run as a child process.
#pragma once

#include <string>
#include <vector>

#include "base/output_file.h"
#include "app/sweep.h"

// Whether `path` names a plot file we can draw (".svg" or ".png") and
// write (its folder takes a new file, or it is a device or FIFO, and it is
// none of rules.inputs); false with a one-line reason, and in *status 2
// when the name is refused rather than unwritable.
bool CheckPlotPath(const std::string& path, std::string& error, const OutputRules& rules = {},
                   int* status = nullptr);

// The gnuplot script: rates on a log axis against the parameter or Eb/N0,
// error bars from the 95 % intervals, and the textbook curve of uncoded
// antipodal signalling where the configuration is that. The channel-symbol
// rate is the rate before decoding; a coded link has its information-bit
// rate beside the word error rate. A point short of its error target has
// an open marker; a point with no errors is its 95 % upper bound with an
// arrow down. The title names the configuration, the noise form and the
// --set records; the legend stands below the graph. `output` is the
// file gnuplot writes, `png` chooses PNG rather than SVG. false when there
// is nothing to draw on a log axis.
struct PlotOutput {
    std::string output;
    bool png = false;
};
bool PlotScript(const SweepPlan& plan, const std::vector<SweepPoint>& points,
                const PlotOutput& target, std::string& script, std::string& error);

// The x-axis label of a parameter sweep: the record's name with what it is
// and its unit, where the entry has one meaning in every model ("A[131],
// constant timing offset (symbol durations)"); the name alone otherwise.
// A sweep asked for by a parameter's name (`given`, "window_width") says
// that name with its meaning and unit, also where other models read the
// entry under other names.
std::string AxisLabel(const std::string& name, const std::string& given = std::string());

// Draws the plot into `path` through the output rules: gnuplot writes a
// temporary file renamed at the end (copied into a device or FIFO).
// false with a one-line reason (gnuplot missing, gnuplot failed, nothing to
// draw, file not writable, name refused); no partial file is left under
// `path`, and no temporary.
bool DrawPlot(const SweepPlan& plan, const std::vector<SweepPoint>& points,
              const std::string& path, std::string& error, const OutputRules& rules = {});
