// The Earth under a satellite of the real-satellite commands: the ground
// site on the WGS-84 ellipsoid, the turn from the propagator's TEME frame to
// the Earth-fixed frame, and the look angles from the site.
//
// Earth-fixed here is the pseudo-Earth-fixed frame: TEME turned about its z
// axis by the Greenwich mean sidereal time (IAU 1982, from UT1 with
// UT1 - UTC = 0). Polar motion is taken as zero, so the pole of this frame
// is the Celestial Intermediate Pole, not the conventional one; the sites
// move by up to about 15 m against it, which changes look angles by
// millidegrees for a low satellite.
#pragma once

#include <string>

#include "sgp4/sgp4.h"
#include "tracking/utc_time.h"

struct GroundSite {
    double latitude;   // geodetic, deg
    double longitude;  // deg, east positive
    double height;     // above the ellipsoid, m
    double position[3];            // Earth-fixed, km
    double east[3], north[3], up[3];  // unit vectors of the local horizon
};

// Parses "LAT,LON,HEIGHT_M" (degrees, degrees east, metres) and fills the
// site. False with a one-line reason for text that does not parse or a value
// out of range (latitude -90..90, longitude -180..360, height -1000..100000 m).
bool ParseSite(const std::string& text, GroundSite& site, std::string& error);
// The same from numbers already checked.
void MakeSite(double latitude, double longitude, double height_m, GroundSite& site);

struct EarthFixedState {
    double position[3];  // km
    double velocity[3];  // km/s, relative to the turning Earth
};
void TemeToEarthFixed(const Sgp4State& teme, const TimePoint& t, EarthFixedState& fixed);
// The same with UT1 given as a two-part Julian date.
void TemeToEarthFixedUt1(const Sgp4State& teme, double ut11, double ut12, EarthFixedState& fixed);

// Direction and distance from the site: azimuth clockwise from north in
// [0, 360), elevation above the ellipsoid's horizon plane (no refraction),
// range and its rate (positive while the satellite moves away).
struct Topocentric {
    double azimuth;     // deg
    double elevation;   // deg
    double range;       // km
    double range_rate;  // km/s
    double up_rate;     // km/s, the velocity along the site's vertical (up)
};
void LookFromSite(const GroundSite& site, const EarthFixedState& satellite, Topocentric& look);
