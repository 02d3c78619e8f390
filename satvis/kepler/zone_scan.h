// The scan of the zone search (table 1): from zone_start in scan steps while
// the satellite is not visible, a boundary search (R2CADA) wherever it is,
// and on past each zone found. One call does one pass of the scan, so that
// the caller can show progress after every pass exactly as the menu does,
// and write each zone as it is found.
#pragma once

#include <cstdint>

#include "base/records.h"
#include "kepler/geometry.h"
#include "kepler/table_terms.h"

struct ZoneScan {
    // Read only during the scan.
    const OrbitElements* orbit;
    const AntennaSite* site;    // latitude and longitude of the first antenna
    const RunSettings* settings;
    TableTerms terms;           // what the visibility test needs, worked out at the start
    // Scan state.
    float t;             // current time of the scan, s
    int32_t zone_count;  // zones found so far
    float previous_exit; // exit time of the last zone found (when zone_count > 0)
};

enum class ZoneScanStep {
    Stepped,              // one step on without a zone; show progress, call again
    Zone,                 // a zone was found (zone_count counts it); show progress, call again
    Finished,             // the scan reached zone_end
    ScanStepNotPositive,  // zone_start < zone_end but the scan step is not > 0
    ScanStepTooSmall,     // adding the scan step does not move the float time
    ProbeStepTooSmall,    // R2CADA: the probe step gives an anomaly step of 0
    BoundaryNotFound,     // R2CADA: no boundary within its pass limit
    DiagnosticStop,       // R2CADA: its three start times judged invisible
    ProbeStepTooLarge,    // the probe step is above a twentieth of the orbital
                          // period: the search would jump over passes and gaps
    ZoneOutOfOrder        // R2CADA gave a zone that may not be written: a time
                          // that is no number, the exit before the entry, or
                          // the entry before the previous zone's exit
};

struct FoundZone {
    float entry_time;
    float exit_time;
    float duration;  // exit_time - entry_time, rounded to float
    // The scan could not step past the zone (adding the scan step does not
    // move the float time): write the zone, then stop as ScanStepTooSmall
    // without showing progress.
    bool scan_stuck;
};

// Sets the scan to zone_start with no zone found.
void ZoneScanStart(ZoneScan& scan, const OrbitElements& orbit, const AntennaSite& site,
                   const RunSettings& settings);

// One pass of the scan. On Zone, zone holds the zone; on DiagnosticStop,
// diagnostic holds the texts of the stop. The visibility of time t is
// judged by EccentricAnomaly and IsVisible (with the terms prepared at the
// start, the same results), the zone by R2CADA; after a
// zone the scan continues from its exit and steps on while the satellite
// still counts as visible there, so no zone is found twice. A probe step
// above a twentieth of the orbital period is refused before the first pass
// (ProbeStepTooLarge), and a zone out of order ends the scan instead of being
// given (ZoneOutOfOrder).
ZoneScanStep ZoneScanNext(ZoneScan& scan, FoundZone& zone, R2cadaDiagnostic& diagnostic);
