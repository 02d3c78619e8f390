// Fuzz target: satvis's orbit-file reader and element check on arbitrary
// bytes as orbita.dat (a refusal names the file, or the field and its
// line), then every table routine at a few times and the
// zone table's scan. Promises: every finite azimuth lies in [0, 2 pi) and
// every finite elevation in [-pi/2, pi/2]; every zone the scan gives has
// finite times, its exit not before its entry and its entry not before the
// previous zone's exit, and the zones are counted 1, 2, ...
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/orbit_file.h"
#include "base/records.h"
#include "fuzz_support.h"
#include "kepler/geometry.h"
#include "kepler/zone_checks.h"
#include "kepler/zone_scan.h"

namespace {

// The float nearest 2 pi lies above it: an azimuth must stay below it, and
// an elevation within the floats nearest +-pi/2.
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;

void Tables(const float t, const OrbitElements& orbit, const AntennaSite& site,
            const AntennaPair& pair, const RunSettings& settings) {
    const float e_anomaly = EccentricAnomaly(t, orbit);
    (void)IsVisible(t, e_anomaly, orbit, ObserverAt(site, settings.min_elevation));
    (void)SlantRange(t, e_anomaly, orbit, site);
    (void)RangeRate(t, e_anomaly, orbit, site);
    // The direction tables read the third field of the site as the tilt.
    AntennaSite tilted = site;
    tilted.radius = pair.vertical_tilt;
    const auto [azimuth, elevation] = AzimuthElevation(t, e_anomaly, orbit, tilted);
    if (std::isfinite(azimuth)) FUZZ_CHECK(azimuth >= 0.0f && azimuth < kTwoPi, azimuth);
    if (std::isfinite(elevation))
        FUZZ_CHECK(elevation >= -kHalfPi && elevation <= kHalfPi, elevation);
    float rates[2];
    AngularRates(t, e_anomaly, orbit, tilted, rates);
    (void)RangeDifference(t, e_anomaly, orbit, pair);
    (void)RangeRateDifference(t, e_anomaly, orbit, pair);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartUp();
    FuzzWriteFile(ORBIT_FILE_NAME, data, size);
    OrbitRecords records{};
    const OrbitElements& orbit = records.orbit;
    const AntennaSite& site = records.site;
    const AntennaPair& pair = records.pair;
    const RunSettings& settings = records.settings;
    char error[ORBIT_ERROR_SIZE];
    // A refused file gives one line that names it (status 2 at start-up).
    if (!ReadOrbitFile(ORBIT_FILE_NAME, records, error)) {
        FUZZ_CHECK(std::strncmp(error, ORBIT_FILE_NAME, std::strlen(ORBIT_FILE_NAME)) == 0, 0);
        FUZZ_CHECK(std::strchr(error, '\n') == nullptr, 0);
        return 0;
    }
    const OrbitCheck check = CheckOrbitElements(orbit);
    if (check.fault != OrbitFault::None) {  // refused at start-up, naming the line and field
        FUZZ_CHECK(check.field != nullptr && check.reason != nullptr, 0);
        FUZZ_CHECK(check.file_line >= 4 && check.file_line <= 14, check.file_line);
        return 0;
    }
    // What the start-up check lets through is an ellipse of a sane size.
    FUZZ_CHECK(std::fabs(orbit.eccentricity) < 1.0f, orbit.eccentricity);
    FUZZ_CHECK(orbit.semi_major_axis > 0.0f && orbit.semi_major_axis <= SEMI_MAJOR_AXIS_LIMIT,
               orbit.semi_major_axis);

    const float times[] = {settings.table_start, settings.table_start + settings.table_step,
                           settings.table_end, settings.zone_start, 0.0f, 43200.0f};
    for (const float t : times) Tables(t, orbit, site, pair, settings);

    // The zone scan of the zone table, a bounded number of passes of it.
    // Walks that take up to the pass limit of the boundary search (a
    // satellite that never leaves view, a probe step so small that a pass
    // needs thousands of them) cost seconds each; the unit tests of the
    // search cover them, here they would only slow the fuzzing down.
    const long double period = OrbitalPeriod(orbit);
    if (!(std::fabs(static_cast<long double>(settings.probe_step)) >= period / 2000.0L)) return 0;
    int in_view = 0;
    for (int k = 0; k < 8; ++k) {
        const float probe = static_cast<float>(settings.zone_start + period * k / 8.0L);
        in_view += IsVisible(probe, EccentricAnomaly(probe, orbit), orbit,
                             ObserverAt(site, settings.min_elevation));
    }
    if (in_view == 8) return 0;
    ZoneScan scan;
    ZoneScanStart(scan, orbit, site, settings);
    bool has_previous = false;
    float previous_exit = 0.0f;
    for (int pass = 0, zones = 0; pass < 4096 && zones < 16; ++pass) {
        FoundZone zone;
        R2cadaDiagnostic diagnostic;
        const ZoneScanStep step = ZoneScanNext(scan, zone, diagnostic);
        if (step == ZoneScanStep::Stepped) continue;
        if (step != ZoneScanStep::Zone) break;
        // What the zone table writes: finite times, in order.
        FUZZ_CHECK(std::isfinite(zone.entry_time) && std::isfinite(zone.exit_time),
                   zone.entry_time);
        FUZZ_CHECK(!(zone.exit_time < zone.entry_time), zone.exit_time - zone.entry_time);
        if (has_previous) FUZZ_CHECK(!(zone.entry_time < previous_exit), zone.entry_time);
        FUZZ_CHECK(scan.zone_count == ++zones, scan.zone_count);
        has_previous = true;
        previous_exit = zone.exit_time;
        if (zone.scan_stuck) break;
    }
    return 0;
}
