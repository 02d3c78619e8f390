/*
 * Computes where a satellite stands in the antenna's sky, by the Kepler formulas or by the
 * propagator according to the source's model. The two source builders fill the fields their model
 * reads, and LookAngles picks the matching calculation. Both calculations report azimuth from
 * north towards west, so callers need not know the model; AzimuthNorthEast turns that into a
 * compass bearing. Propagator failures travel through the shared propagation_error pointer, not a
 * return value.
 */
#include "passes/look_angles.h"

#include <cmath>

#include "base/orbit_file.h"
#include "kepler/geometry.h"

namespace {

void ElementsLookAngles(const SatelliteSource& source, const double& t, LookAngleResult& result);
void TleLookAngles(const SatelliteSource& source, const double& t, LookAngleResult& result);

}  // namespace

void LookAngles(const SatelliteSource& source, const double& t, LookAngleResult& result) {
    switch (source.model) {
        case SatelliteModel::Elements: ElementsLookAngles(source, t, result); return;
        case SatelliteModel::Tle: TleLookAngles(source, t, result); return;
    }
}

namespace {

// The per-row calculations of tables 2 and 3 at the float time nearest t.
void ElementsLookAngles(const SatelliteSource& source, const double& t, LookAngleResult& result) {
    const float time = static_cast<float>(t);
    const float e_anomaly = EccentricAnomaly(time, source.orbit);
    result.time = time;
    result.visible =
        IsVisible(time, e_anomaly, source.orbit, ObserverAt(source.site, source.min_elevation));
    // Works on a copy because the radius slot is overwritten with the tilt; the range below still
    // needs the real radius in source.site.
    AntennaSite tilted = source.site;
    tilted.radius = source.vertical_tilt;  // read as the tilt of the horizon
    const Direction direction = AzimuthElevation(time, e_anomaly, source.orbit, tilted);
    result.azimuth = RadToDeg(direction.azimuth);
    result.elevation = RadToDeg(direction.elevation);
    result.range = SlantRange(time, e_anomaly, source.orbit, source.site);
    result.elevation_sine_rate = 0.0;
}

// The propagator at the instant origin + t, seen from the WGS-84 site.
void TleLookAngles(const SatelliteSource& source, const double& t, LookAngleResult& result) {
    Topocentric look{};
    const Sgp4Error error =
        TleLookAt(*source.propagator, *source.ground, AddSeconds(source.origin, t), look);
    result.time = t;
    if (error != Sgp4Error::None) {
        // Only the first error is kept; later failures do not overwrite it.
        if (*source.propagation_error == Sgp4Error::None) *source.propagation_error = error;
        result.azimuth = 0.0;
        // FailedLook in the pass search recognises a failure by exactly this -90 together with
        // range 0, so the two places must change together.
        result.elevation = -90.0;
        result.range = 0.0;
        result.visible = false;
        result.elevation_sine_rate = 0.0;
        return;
    }
    // Mirrors the compass azimuth, 90 becoming 270; zero is kept apart because 360 - 0 would fall
    // outside [0, 360).
    result.azimuth = look.azimuth == 0.0 ? 0.0 : 360.0 - look.azimuth;
    result.elevation = look.elevation;
    result.range = look.range;
    result.visible = look.elevation >= source.horizon_deg;
    // sin(elevation) = (rho . up) / |rho|, so its rate is
    // (v . up) / |rho| - sin(elevation) (d|rho|/dt) / |rho|.
    result.elevation_sine_rate =
        look.range > 0.0 ? (look.up_rate - std::sin(look.elevation * (M_PI / 180.0)) * look.range_rate) / look.range
                         : 0.0;
}

}  // namespace

SatelliteSource TleSource(TlePropagator& propagator, const GroundSite& ground,
                          const TimePoint& origin, double min_elevation, Sgp4Error& error) {
    SatelliteSource source{};
    source.model = SatelliteModel::Tle;
    source.min_elevation = static_cast<float>(min_elevation * (M_PI / 180.0));
    source.zone_tolerance = 1.0e-3f;
    source.tle = propagator.satellite;
    source.propagator = &propagator;
    source.ground = &ground;
    source.origin = origin;
    source.horizon_deg = min_elevation;
    // Cleared before the search, as a stale error would block the recording of a new one and be
    // reported as this source's.
    error = Sgp4Error::None;
    source.propagation_error = &error;
    return source;
}

void ElementsSource(const OrbitElements& orbit, const AntennaSite& site, const AntennaPair& pair,
                    const RunSettings& settings, SatelliteSource& source) {
    source.model = SatelliteModel::Elements;
    source.orbit = orbit;
    source.site = site;
    source.vertical_tilt = pair.vertical_tilt;
    source.min_elevation = settings.min_elevation;
    source.zone_tolerance = settings.zone_tolerance;
    source.tle = nullptr;
    source.propagator = nullptr;
    source.ground = nullptr;
    source.origin = TimePoint{0.0, 0.0};
    source.horizon_deg = 0.0;
    source.propagation_error = nullptr;
}

double AzimuthNorthEast(const double& azimuth_north_west) {
    // Zero, including -0.0, gives 0.0, while negative and NaN inputs come back unchanged.
    if (!(azimuth_north_west > 0.0)) return azimuth_north_west == 0.0 ? 0.0 : azimuth_north_west;
    const double turned = 360.0 - azimuth_north_west;
    // A tiny azimuth such as 1e-20 makes the subtraction round to 360, which is brought back to 0.
    return turned >= 360.0 ? turned - 360.0 : turned;
}
