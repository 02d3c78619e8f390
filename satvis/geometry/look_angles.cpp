/*
 * Works out where a satellite stands as seen from one antenna at one time: visibility, direction
 * and range. ElementsSource first gathers orbit, site and limits into a source record, from which
 * LookAngles fills the result by the source's model. Azimuths stay counted from north towards west
 * until AzimuthNorthEast turns them to the eastward count.
 */
#include "geometry/look_angles.h"

#include "files/orbit_file.h"
#include "geometry/geometry.h"

namespace {

void ElementsLookAngles(const SatelliteSource& source, const double& t, LookAngleResult& result);

}  // namespace

void LookAngles(const SatelliteSource& source, const double& t, LookAngleResult& result) {
    switch (source.model) {
        case SatelliteModel::Elements: ElementsLookAngles(source, t, result); return;
    }
}

namespace {

// The per-row calculations of tables 2 and 3 at the float time nearest t.
void ElementsLookAngles(const SatelliteSource& source, const double& t, LookAngleResult& result) {
    const float time = static_cast<float>(t);
    const float e_anomaly = EccentricAnomaly(time, source.orbit);
    // The rounded time is reported, not t, because the anomaly and all values below belong to it.
    result.time = time;
    result.visible = IsVisible(time, e_anomaly, source.orbit, source.site.latitude,
                               source.site.longitude, source.min_elevation);
    // The tilt goes into a copy, since SlantRange below needs the real radius in source.site.
    AntennaSite tilted = source.site;
    tilted.radius = source.vertical_tilt;  // read as the tilt of the horizon
    float azimuth = 0.0f, elevation = 0.0f;
    AzimuthElevation(time, e_anomaly, source.orbit, tilted, azimuth, elevation);
    result.azimuth = RadToDeg(azimuth);
    result.elevation = RadToDeg(elevation);
    result.range = SlantRange(time, e_anomaly, source.orbit, source.site);
}

}  // namespace

void ElementsSource(const OrbitElements& orbit, const AntennaSite& site, const AntennaPair& pair,
                    const RunSettings& settings, SatelliteSource& source) {
    source.model = SatelliteModel::Elements;
    source.orbit = orbit;
    source.site = site;
    source.vertical_tilt = pair.vertical_tilt;
    source.min_elevation = settings.min_elevation;
    source.zone_tolerance = settings.zone_tolerance;
}

double AzimuthNorthEast(const double& azimuth_north_west) {
    // Zero of either sign gives +0; negative values and NaN come back unchanged.
    if (!(azimuth_north_west > 0.0)) return azimuth_north_west == 0.0 ? 0.0 : azimuth_north_west;
    const double turned = 360.0 - azimuth_north_west;
    // 90 gives 270; for 1e-20 the subtraction rounds to 360, which becomes 0 here.
    return turned >= 360.0 ? turned - 360.0 : turned;
}
