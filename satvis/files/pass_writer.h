// The pass list as text (a table for reading), CSV or JSON.
//
// JSON: {"from": s, "to": s, "min_elevation": deg, "azimuth": "north-west" or
// "north-east", "never_rises": bool, "passes": [{"number", "entry_time",
// "entry_azimuth", "culmination_time", "max_elevation", "culmination_azimuth",
// "culmination_range", "exit_time", "exit_azimuth", "duration",
// "never_leaves_view"}, ...]}; seconds, degrees, km. A time the pass lacks
// (entry before the window, exit after it, culmination outside it) is null
// with the azimuth (and elevation and range) that belong to it. CSV: the
// same names as the header line, empty fields for null.
#pragma once

#include <string>
#include <vector>

#include "base/data_writer.h"
#include "passes/passes.h"

struct PassListHeader {
    double from, to;        // the window, s
    float min_elevation;    // rad
    AzimuthConvention azimuth;
};

// The whole list as the bytes to write (text and CSV with LF line ends).
std::string PassListText(const PassListHeader& header, const std::vector<Pass>& passes,
                         DataFormat format);

// The notes under a text pass list, one line a pass that lacks a time
// ("Pass 3 still in view at the end of the window."), after an empty line;
// "" when no pass needs one.
std::string PassNotes(const std::vector<Pass>& passes);
