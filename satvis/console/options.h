// The options of the satvis program as one record: what the command line
// asks for, read by the table, batch and element-set commands. Parsing is
// in console/command_line.h.
#pragma once

#include <string>
#include <vector>

#include "base/data_writer.h"
#include "tracking/radio.h"

enum class CommandKind { Menu, Table, Passes, Plot, Track, Next };

struct CommandOptions {
    CommandKind kind = CommandKind::Menu;
    std::string orbit_path = "orbita.dat";
    std::string out = "-";  // Table, Passes: the output; Plot: the picture
    // Table
    int table = 0;  // 1..6
    bool progress = false;
    DataFormat format = DataFormat::Report;
    AzimuthConvention azimuth = AzimuthConvention::NorthWest;
    // Passes, Plot: the window, seconds on the scale of the orbit file; the
    // zone search interval of the file where not given.
    bool from_given = false, to_given = false;
    double from = 0.0, to = 0.0;
    // Plot
    int pass = 0;                // 1.. ; 0 with all_passes_folder
    std::string all_passes_folder;
    std::string image = "svg";   // svg or png (for --all-passes)
    // A real satellite (--tle; Track always): the element set file, the
    // satellite's catalogue number or name, the site text, the lowest
    // elevation (deg), the window as UTC text, the track step (s).
    std::string tle_path, satellite, site;
    double min_elevation = 0.0;
    std::string from_utc, to_utc;
    double step = 0.0;
    // Many satellites and sites: every --site text in order (site is the
    // first), the sites file, the window's length when --for stands for
    // --to (for_text empty otherwise), the time taken as "now" (--now; the
    // wall clock when empty), and the all-or-nothing reading of the file.
    std::vector<std::string> sites;
    std::string sites_path;
    std::string for_text;
    std::string now_utc;
    bool strict = false;
    // passes and track on an element set: the radio columns asked for.
    RadioRequest radio;
    // Propagate however far the window lies from the set's epoch.
    bool any_epoch = false;
    // Passes, Track, Next with --tle: threads over the satellites and sites
    // (0: every core the process may use).
    int threads = 0;
};
