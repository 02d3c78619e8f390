// Pictures of a pass, drawn by gnuplot run as a child process: a polar sky
// plot (north up, east to the right, elevation from 90 deg at the centre to
// 0 deg at the rim, the rise and the set marked, the lowest elevation
// drawn as a dashed circle) beside the elevation over time.
//
// gnuplot reads its script on standard input and writes the picture on
// standard output, which is the file given; no file name and no text of
// the user's stands in the script, and no shell is involved.
#pragma once

#include <string>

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

// Runs gnuplot on the script with its output into fd. False with a one-line
// reason when gnuplot cannot be started (not installed), fails or is
// killed.
bool RunGnuplot(const std::string& script, int fd, std::string& reason);
