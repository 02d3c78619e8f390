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

#include "console/options.h"

// Reads the arguments. Returns -1 when the program goes on with options;
// otherwise the exit status to end with: 0 after --help or --version, 2
// after one line on standard error for a bad argument.
int ParseCommandLine(int argc, char** argv, CommandOptions& options);

// Reads the arguments and runs what they ask; returns the exit status.
int RunCommandLine(int argc, char** argv);
