// Pictures of a pass, drawn by gnuplot run as a child process: a polar sky
// plot (north up, east to the right, elevation from 90 deg at the centre to
// 0 deg at the rim, the rise and the set marked, the lowest elevation
// drawn as a dashed circle) beside the elevation over time.
//
// gnuplot reads its script on standard input and writes the picture on
// standard output, which is the file given; no file name and no text of
// the user's stands in the script, and no shell is involved.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "passes/look_angles.h"
#include "passes/passes.h"

struct PassPlot {
    const SatelliteSource* source;
    const Pass* pass;
    double from, to;  // the window of the pass list
    bool png;         // PNG through the cairo terminal, else SVG
};

// The gnuplot script of the picture (data inline).
std::string PassPlotScript(const PassPlot& plot);

// A schedule chart: every pass of several satellites over several sites as
// a horizontal bar from its rise to its set over the window, one row for
// each satellite and site with a pass. The rows' names (the satellites' and
// sites' names) stand in the script only as data: the characters that
// gnuplot's data reading or text markup could take for something else are
// replaced, and the text is drawn without markup.
struct ScheduleBar {
    std::size_t row;
    double start, end;  // s from the window's start
};
struct ScheduleChart {
    TimePoint from;                 // the window's start
    double span;                    // s
    std::vector<std::string> rows;  // names of the rows, top to bottom
    std::vector<ScheduleBar> bars;
    bool png;
};
std::string ScheduleChartScript(const ScheduleChart& chart);

// A name as it stands in a data line of the chart: printable ASCII without
// '"' and '\\'; every other byte is '?'.
std::string ChartText(const std::string& text);

// Runs gnuplot on the script with its output into fd. False with a one-line
// reason when gnuplot cannot be started (not installed), fails or is
// killed.
bool RunGnuplot(const std::string& script, int fd, std::string& reason);
