/*
 * Walks a float clock through the window, in coarse steps while the satellite is out of view and
 * with a boundary search once it is in view. ZoneScanStart must run first, since it prepares the
 * visibility terms that the later calls reuse. ZoneScanNext then advances the shared ZoneScan by
 * one outcome per call, and a zone is recorded there only after passing the order check.
 */
#include "kepler/zone_scan.h"

#include "kepler/zone_checks.h"

namespace {

bool VisibleAt(const ZoneScan& scan, const float& t) {
    return IsVisibleAt(t, *scan.orbit, *scan.site, scan.terms);
}

}  // namespace

void ZoneScanStart(ZoneScan& scan, const OrbitElements& orbit, const AntennaSite& site,
                   const RunSettings& settings) {
    // Only addresses are kept, so orbit, site and settings must outlive the scan and stay in
    // place.
    scan.orbit = &orbit;
    scan.site = &site;
    scan.settings = &settings;
    PrepareVisibilityTerms(orbit, site, settings.min_elevation, scan.terms);
    scan.t = settings.zone_start;
    scan.zone_count = 0;
    scan.previous_exit = 0.0f;
}

ZoneScanStep ZoneScanNext(ZoneScan& scan, FoundZone& zone, R2cadaDiagnostic& diagnostic) {
    const RunSettings& s = *scan.settings;
    if (scan.zone_count == 0 && scan.t == s.zone_start && s.zone_start < s.zone_end &&
        !(s.zone_step > 0.0f))
        return ZoneScanStep::ScanStepNotPositive;
    if (scan.zone_count == 0 && scan.t == s.zone_start && s.zone_start < s.zone_end &&
        ProbeStepTooLarge(s.probe_step, *scan.orbit))
        return ZoneScanStep::ProbeStepTooLarge;
    if (!(scan.t < s.zone_end)) return ZoneScanStep::Finished;
    if (!VisibleAt(scan, scan.t)) {
        const float next = scan.t + s.zone_step;
        // Float addition can swallow the step: at t = 16777216 neighbouring floats are 2 apart, so
        // adding 1 gives t again and the caller's loop would never end.
        if (next == scan.t) return ZoneScanStep::ScanStepTooSmall;
        scan.t = next;
        return ZoneScanStep::Stepped;
    }
    const ZoneSearch search{scan.t, s.probe_step, s.zone_tolerance,
                            ObserverAt(*scan.site, s.min_elevation)};
    ZoneBoundaries found{0.0f, 0.0f};
    const ZoneSearchStatus status = R2CADA(search, *scan.orbit, found, diagnostic);
    const float entry_time = found.entry_time;
    const float exit_time = found.exit_time;
    switch (status) {
        case ZoneSearchStatus::Found: break;
        case ZoneSearchStatus::DiagnosticStop: return ZoneScanStep::DiagnosticStop;
        case ZoneSearchStatus::ZeroStep: return ZoneScanStep::ProbeStepTooSmall;
        case ZoneSearchStatus::PassLimit: return ZoneScanStep::BoundaryNotFound;
    }
    if (!ZoneInOrder(entry_time, exit_time, scan.zone_count > 0, scan.previous_exit))
        return ZoneScanStep::ZoneOutOfOrder;
    scan.previous_exit = exit_time;
    zone.entry_time = entry_time;
    zone.exit_time = exit_time;
    zone.duration = exit_time - entry_time;
    zone.scan_stuck = false;
    scan.zone_count = scan.zone_count + 1;
    // The clock is not moved backwards; the loop below then steps out of the zone, as a still
    // visible time would start another search in the zone just found.
    if (exit_time > scan.t) scan.t = exit_time;
    while (scan.t < s.zone_end && VisibleAt(scan, scan.t)) {
        const float next = scan.t + s.zone_step;
        if (next == scan.t) {
            zone.scan_stuck = true;
            break;
        }
        scan.t = next;
    }
    return ZoneScanStep::Zone;
}
