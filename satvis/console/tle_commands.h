// The commands on real satellites: published element sets (--tle) seen from
// WGS-84 sites over a window given in UTC. Each reads the element set file
// once, checks that the propagator holds over the whole window before
// anything is written, writes its output under a temporary name renamed when
// complete (or to standard output), and returns the exit status: 0 done;
// 1 when the propagator fails inside the window (the satellite decays, for
// example, or it gives a state of no orbit of the set's mean motion), with
// the time and the error named, or when the window reaches further from the
// set's epoch than EpochDistanceLimit of its orbit class allows (unless
// --any-epoch); 2 for bad input (the element
// set file, --satellite, --site, a time that does not parse, --to not after
// --from) or an output that cannot be written, with one line on standard
// error. With several satellites or sites asked for, a damaged set or a
// satellite the propagator cannot follow is left out with a warning line
// instead, unless --strict is given.
#pragma once

#include "console/options.h"

int RunTlePassesCommand(const CommandOptions& options);
int RunTleTrackCommand(const CommandOptions& options);
int RunTlePlotCommand(const CommandOptions& options);
// The next pass of each satellite over each site, with the time to its rise.
int RunTleNextCommand(const CommandOptions& options);
