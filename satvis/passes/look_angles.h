// Look angles of a satellite from the first antenna, for whichever model
// describes the satellite. The pass list and the plots work only through
// LookAngles and the zone finder of passes.h, so that another orbit model
// is one more SatelliteModel value with its case in the two dispatchers.
#pragma once

#include "base/records.h"
#include "tracking/tle_source.h"

enum class SatelliteModel {
    Elements,  // the Kepler ellipse of orbita.dat over the spherical Earth
    Tle        // a published element set through SGP4/SDP4 over the WGS-84 Earth
};

// What the look angles are computed from. Times are seconds on the
// source's own scale (for Elements, the scale of the perigee time).
struct SatelliteSource {
    SatelliteModel model;
    // Elements: the records of orbita.dat.
    OrbitElements orbit;
    AntennaSite site;      // latitude, longitude; radius for the range
    float vertical_tilt;   // tilt of the horizon of the azimuth and elevation, rad
    float min_elevation;   // lowest elevation that counts as visible, rad
    float zone_tolerance;  // time tolerance of zone boundaries and culminations, s
    // Tle: the satellite and the site (owned by the caller), the instant of
    // time 0 (times are seconds from it), the lowest elevation in degrees,
    // and where the first propagator error met is recorded (None until one is).
    const TleSatellite* tle;
    TlePropagator* propagator;  // of tle, advanced by every look
    const GroundSite* ground;
    TimePoint origin;
    double horizon_deg;
    Sgp4Error* propagation_error;
};

// The direction and distance of the satellite at one time, in the units of
// the report: azimuth in degrees from north towards WEST in [0, 360),
// elevation in degrees, range in km. For Elements they are exactly the
// values of the azimuth-and-elevation table (table 3, with the tilted
// horizon) and the range of table 2, and visible is the test of every
// table row.
struct LookAngleResult {
    double time;       // the time the values belong to (for Elements the float time)
    double azimuth;    // deg, north towards west
    double elevation;  // deg
    double range;      // km
    bool visible;      // at or above the minimum elevation
    // Tle: d/dt of the sine of the elevation, 1/s, for the pass search's
    // bounds (0 for Elements and where the propagator failed).
    double elevation_sine_rate = 0.0;
};

// For Tle the azimuth is turned into this convention too, and a time at
// which the propagator fails gives elevation -90, range 0 and not visible.

// Fills the source from the records of orbita.dat.
void ElementsSource(const OrbitElements& orbit, const AntennaSite& site, const AntennaPair& pair,
                    const RunSettings& settings, SatelliteSource& source);

// The source of an element set seen from a site through its propagator
// (of one source at a time); min_elevation in degrees; propagator and error
// must outlive the source.
SatelliteSource TleSource(TlePropagator& propagator, const GroundSite& ground,
                          const TimePoint& origin, double min_elevation, Sgp4Error& error);

void LookAngles(const SatelliteSource& source, const double& t, LookAngleResult& result);

// An azimuth from north towards west turned into the usual compass
// azimuth, clockwise from north, in [0, 360).
double AzimuthNorthEast(const double& azimuth_north_west);
