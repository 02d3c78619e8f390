// The command line of satvis. With no arguments the program is the menu
// program it has always been; with arguments it computes without a screen:
//   satvis [--orbit FILE]                       the menu, on another orbit file
//   satvis [--orbit FILE] --table T [--out FILE|-] [--format report|csv|json]
//          [--azimuth north-west|north-east] [--progress]
//   satvis passes [--orbit FILE] [--from T --to T] [--format text|csv|json]
//          [--azimuth ...] [--out FILE|-]
//   satvis plot (--pass N --out FILE.svg|FILE.png | --all-passes DIR [--image svg|png])
//          [--orbit FILE] [--from T --to T]
// and for a real satellite from a published element set, times in UTC:
//   satvis passes --tle FILE --satellite N --site LAT,LON,HEIGHT_M
//          [--min-elevation DEG] --from UTC --to UTC [--format text|csv|json]
//          [--azimuth north-east|north-west] [--out FILE|-]
//   satvis track  (the same) --step S
//          passes and track also [--frequency HZ] [--subpoint] [--sunlight [--dark-below DEG]]
//   (each of the three with --any-epoch: no bound on the window's distance
//   from the element set's epoch)
//   satvis plot   (the same, without --format) --pass N --out FILE | --all-passes DIR
//   satvis next   --tle FILE [--satellite KEYS] --site ... [--from T] [--for D]
// where --satellite also takes "all" or a comma list, --site may be repeated
// or the sites read from --sites FILE, times also take now, now+2h and a
// date alone, --for D stands for --to, and --strict refuses a file with any
// damaged set.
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

// Reads the arguments. Returns -1 when the program goes on with options;
// otherwise the exit status to end with: 0 after --help or --version, 2
// after one line on standard error for a bad argument.
int ParseCommandLine(int argc, char** argv, CommandOptions& options);

// Reads the arguments and runs what they ask; returns the exit status.
int RunCommandLine(int argc, char** argv);
