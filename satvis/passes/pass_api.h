// The pass search and the tracks of satvis as a library: a source (the
// orbit-file model or an element set through its propagator), the observer
// it is seen from (the source's antenna, or a ground site) and a window
// give the passes, or the rows of a track, as values. Nothing is printed
// and nothing ends the program: a search that cannot give its answer
// returns a failure record with an exit status and a one-line message
// (without the program's name). For element sets they are the command
// line's; for the orbit-file model the search's step (and the diagnostic
// of the boundary search) says which of its stops it met, as the menu's
// and the command line's own texts name them.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "base/records.h"
#include "kepler/geometry.h"
#include "passes/look_angles.h"
#include "passes/passes.h"
#include "tracking/earth.h"
#include "tracking/tle_source.h"
#include "tracking/utc_time.h"

// Why there is no (complete) answer. status is 0 when there is one; 1 when
// the model cannot follow the window (the propagator fails inside it, a
// value is no finite number, the search cannot go on); 2 for a request that
// cannot be searched (a window that is not forward, a track too long).
struct PassFailure {
    int status = 0;
    std::string message;
    bool cancelled = false;  // the caller's cancel flag stopped it (status 1)
    // The search's last step when it stopped (PassStep::Finished otherwise),
    // and for DiagnosticStop the texts of the orbit-file model's boundary
    // search.
    PassStep step = PassStep::Finished;
    R2cadaDiagnostic diagnostic{};
};

// A window on the source's own time scale (seconds) and the steps of the
// search: settings.zone_step is the scan step, settings.probe_step and
// settings.zone_tolerance those of the orbit-file model's boundary search.
struct PassWindow {
    double from, to;  // from < to
    RunSettings settings;
    // Set by the caller (from any thread) to stop the work between two
    // passes or rows; none when null.
    const std::atomic<bool>* cancel = nullptr;
};

struct PassesOutcome {
    PassFailure failure;
    std::vector<Pass> passes;  // in time order; complete only when failure.status is 0
};

// Every pass of the source in the window. label names the satellite in
// the messages ("satellite 28057 (CBERS 2)", or "orbita.dat").
PassesOutcome SourcePasses(const SatelliteSource& source, const PassWindow& window,
                           const std::string& label);

// The look angles of the source from window.from to window.to in steps of
// step (the last row at window.to; window.settings is not read).
struct SourceTrackOutcome {
    PassFailure failure;
    std::vector<LookAngleResult> rows;
};
SourceTrackOutcome SourceTrack(const SatelliteSource& source, const PassWindow& window,
                               const double& step);

// One satellite of a published element set over one ground site through a
// window of UTC, the lowest elevation in degrees. The epoch distance is the
// caller's to judge (EpochDistanceLimit).
struct ElementSetView {
    const TleSatellite* satellite;
    std::string label;  // SatelliteLabel of its record
    GroundSite site;
    TimePoint from, to;
    double min_elevation;  // deg
    const std::atomic<bool>* cancel = nullptr;  // as in PassWindow
};

// How a satellite is named in messages: "satellite 5 (NAME)".
std::string SatelliteLabel(const TleRecord& record);

// The scan step of the element sets' pass search: a few hundred samples an
// orbit, at least 5 s and at most 2 min apart.
double ElementSetScanStep(const TleSatellite& satellite);

// The passes of the view, times in seconds from view.from: the propagator
// is first checked at every scan step of the window, then the passes are
// searched, exactly as the command line's passes command does.
PassesOutcome ElementSetPasses(const ElementSetView& view);

// One row of an element set's track: seconds from the window's start, the
// look from the site, and whether it is at or above the lowest elevation.
struct ElementSetRow {
    double time;
    Topocentric look;
    bool visible;
};
struct ElementSetTrackOutcome {
    PassFailure failure;
    std::vector<ElementSetRow> rows;
};
// More rows than this make a track too large to hold at once.
constexpr double TRACK_ROWS_AT_MOST = 1.0e6;
// The track of the view from its start in steps of step seconds, the last
// row at its end, as the command line's track command computes it.
ElementSetTrackOutcome ElementSetTrack(const ElementSetView& view, const double& step);
