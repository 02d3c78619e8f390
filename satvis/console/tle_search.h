// The pass search of one element set over one site and the checks that come
// before it, shared by the element-set commands and the Python module: each
// returns its message (without the program's name) instead of writing it,
// so that a caller decides whether it ends a run or leaves a satellite out.
// The search itself and the satellites' labels and scan steps are those of
// passes/pass_api.h (SourcePasses, SatelliteLabel, ElementSetScanStep).
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "tracking/tle_file.h"
#include "passes/look_angles.h"
#include "passes/pass_api.h"
#include "passes/passes.h"
#include "tracking/earth.h"
#include "tracking/tle_source.h"
#include "tracking/utc_time.h"

// The message for a set that the propagator cannot start at its epoch.
std::string EpochFailureMessage(const TleRecord& record, const TleSatellite& satellite,
                                Sgp4Error error);

// A satellite, its label in the messages, and a window [from, to] of UTC.
struct TleWindow {
    const TleSatellite& satellite;
    const std::string& label;
    TimePoint from, to;
};

// True, with the message, when the window reaches further from the set's
// epoch than EpochDistanceLimit of its orbit class allows.
bool EpochTooFar(const TleWindow& window, std::string& message);

// The propagator must hold at every sample of the window, step s apart: 0,
// or 1 with the message.
int CheckTleWindow(const TleWindow& window, double step, std::string& message);

// One satellite over one site through the window [from, from + span s].
struct TlePassQuery {
    const TleSatellite* satellite;
    const std::string* label;
    const GroundSite* site;
    TimePoint from;
    double span;           // s
    double min_elevation;  // deg
    // The caller's cancel flag (passes/pass_api.h); none: the program's
    // termination flag, which ends the program.
    const std::atomic<bool>* cancel = nullptr;
};

struct TlePassResult {
    int status = 0;  // 0, or 1 with the message
    std::string message;
    bool cancelled = false;  // the caller's cancel flag stopped the search (status 1)
    std::vector<Pass> passes;
};

// The passes of the window, searched by SourcePasses at the set's
// ElementSetScanStep; propagator, source and error are the pass search's (a
// plot draws from the source, which reads the propagator). Without a cancel
// flag of the query's, a termination signal caught by the program's handler
// ends the program between two passes; with one, the flag ends the search
// there and the result says so.
TlePassResult FindTlePasses(const TlePassQuery& query, TlePropagator& propagator,
                            SatelliteSource& source, Sgp4Error& error);
