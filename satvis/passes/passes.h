// The pass list: every visibility zone between two times with its entry,
// culmination (highest elevation) and exit, seen through LookAngles.
//
// Zones are found by a zone finder chosen by the source's model (for
// Elements the zone search of table 1, so that the passes are exactly the
// zones of the zone table); the culmination is refined on the model itself
// by a search over LookAngles, to the source's zone tolerance.
//
// For Tle the zone finder cannot miss a pass: every pass whose highest
// elevation is at least the lowest elevation plus TLE_PASS_MARGIN_DEG is
// listed, and a listed pass never hides a dip of the elevation below the
// lowest elevation minus that margin (two such passes are listed apart).
// It walks the same lattice as the sampling finder (scan steps from the
// window's start, then from each boundary) and bisects a boundary in its
// cell just as that finder does, so that a pass both find has the same
// times; but a cell whose two ends are on the same side of the lowest
// elevation is split as long as the elevation's rate bound
// (tracking/elevation_rate.h) leaves time in it for a pass (or a dip) past
// the margin, and at every split the left half is looked at first. The
// guarantee holds while the rate bound overhead stays below 2 x margin /
// zone tolerance = 20 deg/s, so that no pass past the margin fits into a
// cell of 1 ms, where the splitting stops: for any satellite whose perigee
// lies more than some 80 km (low orbits) to 180 km (transfer orbits) above
// the site. For one that comes nearer, cells are split no finer than 1/64
// of a scan step, which bounds the work; the search then still finds every
// pass the fixed-step scan finds.
#pragma once

#include <cstdint>

#include "base/records.h"
#include "kepler/geometry.h"
#include "passes/look_angles.h"
#include "kepler/zone_scan.h"
#include "tracking/elevation_rate.h"

// Margin of the guarantee of the Tle zone finder, deg.
constexpr double TLE_PASS_MARGIN_DEG = 0.01;

// One moment of a pass. known is false for a time that the pass lacks: the
// entry of a zone already in progress at the start of the window, the exit
// of one still open at its end, both for a satellite that never leaves view;
// the culmination when the highest point lies outside the window.
struct PassEvent {
    bool known;
    LookAngleResult look;  // look.time is the time of the event
};

struct Pass {
    int32_t number;          // 1, 2, ... in time order
    PassEvent entry;
    PassEvent culmination;   // highest elevation of the zone
    PassEvent exit;
    double duration;         // s in view within the window
    bool never_leaves_view;  // in view for the whole window
};

// The state of one pass search over the window [from, to].
struct PassSearch {
    SatelliteSource source;
    double from, to;
    // Zone finder of Elements: the zone scan of table 1 over the window.
    RunSettings settings;
    ZoneScan scan;
    // The plain sampling finder: a scan in steps of step with the
    // boundaries bisected to the source's zone tolerance, which steps over
    // passes shorter than a step. Set after PassSearchStart to use it instead
    // of the model's own finder (a cross-check of the finders, and the
    // benchmark's reference for Tle).
    bool sample_zones;
    // Where that scan has got to and its step; the Tle finder walks the same
    // lattice, searching it cell by cell (see above).
    double t;
    double step;
    // Tle: how fast the elevation can change over the window, and the
    // narrowest cell split in search of a pass or dip past the margin.
    ElevationRateBound rate_bound;
    double split_floor;  // s
    // Tle: true to look at every sample (every cell's far end of the
    // lattice and every sample of the culmination's scan) instead of
    // leaving out those that the rate bound shows cannot change the result;
    // the reference that the quicker search is tested against, bit for bit.
    bool every_sample;
    // Tle: no leap second in the window (SteadyUtc), so that the elevation
    // is continuous in time, which leaving out looks relies on; without it
    // every sample is looked at.
    bool steady;
    int32_t count;  // passes given so far
    bool done;
};

enum class PassStep {
    Pass,                 // pass holds the next pass
    Finished,             // no more passes in the window
    ScanStepNotPositive,  // the zone scan cannot go on (see ZoneScanStep)
    ScanStepTooSmall,
    ProbeStepTooSmall,
    BoundaryNotFound,
    DiagnosticStop,       // diagnostic holds the texts of the boundary search
    ProbeStepTooLarge,    // the zone scan refuses its probe step (see ZoneScanStep)
    ZoneOutOfOrder        // the zone scan found a zone out of order (see ZoneScanStep)
};

// Starts a search over [from, to] (from < to, both finite). For Elements
// the zone scan takes its scan step, probe step and tolerance from settings
// and runs from from to to instead of the file's zone interval.
void PassSearchStart(PassSearch& search, const SatelliteSource& source, const RunSettings& settings,
                     const double& from, const double& to);

// The next pass, or why there is none.
PassStep PassSearchNext(PassSearch& search, Pass& pass, R2cadaDiagnostic& diagnostic);

// True when the satellite is in view at every sample of [from, to] taken
// in steps of step (at most 10^5 samples) and at to.
bool InViewThroughout(const SatelliteSource& source, const double& from, const double& to,
                      const double& step);

// Where the highest elevation is sought: over [a, b] (a <= b, s on the
// source's scale), until the bracket is no wider than tolerance (s).
struct CulminationSpan {
    double a, b;
    double tolerance;
};

// The highest elevation over the span: a scan of LookAngles in at least 64
// and at most 4096 equal steps, then a golden-section search around the
// highest sample (the first of equal ones) until the bracket is no wider
// than the tolerance (and no narrower than the float times allow). The
// result is the best point evaluated.
void FindCulmination(const SatelliteSource& source, const CulminationSpan& span, LookAngleResult& best);
// The same with the samples of the scan that the rate bound shows to lie
// below the highest one left out: the same result to the bit, for a bound
// that holds over the span.
void FindCulminationBounded(const SatelliteSource& source, const ElevationRateBound& bound,
                            const CulminationSpan& span, LookAngleResult& best);

// True when every value the pass lists (the times, azimuths, elevations and
// range of its known events, and its duration) is a finite number that a
// float holds, as the outputs write them. A degenerate geometry can give an
// infinity or a NaN, which an output would show as a missing value.
bool PassValuesFinite(const Pass& pass);
