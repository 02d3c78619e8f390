// Building blocks of the orbit model shared by the tracking routines.
//
// Numerics: every quantity that the model names and assigns is stored as
// float; the terms of one formula are evaluated in long double and rounded
// once when the value is stored. Function values (sin, cos, sqrt, ...) used
// inside a formula are not stored and stay in long double.
#pragma once

#include "files/records.h"

namespace orbit_model {

using LD = long double;

// Mean motion in the two forms the routines use on purpose:
// sqrt(mu / a^3) with a^3 as a to the power 3.0 (Kepler solutions, the
// visibility test, the zone search, the radial velocity), and
// sqrt(mu / a) / a (the angular rates).
float MeanMotionPow(const OrbitElements& o);
float MeanMotionDiv(const OrbitElements& o);

// Orbit-plane state from E: q = 1 - e cos E, r = a q, sin and cos of the
// true anomaly. sinE and cosE are E's sine and cosine as the caller holds
// them (unrounded, or the stored floats of the zone search).
struct PlaneState {
    float q, r, sin_nu, cos_nu;
};
PlaneState OrbitPlane(const OrbitElements& o, LD sinE, LD cosE);

// Geocentric separation and slant range for an antenna at (lat, lon) on a
// sphere of radius R: u = node longitude relative to the antenna's
// meridian at t, D = -cos(angle at the Earth's centre), rho by the law of
// cosines.
struct RangeState {
    float u, D, rho;
};
RangeState GeocentricRange(const float& t, const OrbitElements& o, const float& lat,
                           const float& lon, const float& R, const PlaneState& s);

// The satellite relative to an antenna on the sphere of radius
// EARTH_RADIUS at (lat, lon) with its vertical tilted northwards by `tilt`,
// in the antenna's horizon frame (north, west, up): Y, and when with_rate
// its velocity relative to the turning Earth Ydot, with e_dot the rate of
// E as the calling routine computes it.
struct Vec3 {
    float v[3];
};
void HorizonState(const float& t, const float& E, const OrbitElements& o, const float& lat,
                  const float& lon, const float& tilt, bool with_rate, const float& e_dot,
                  Vec3& Y, Vec3& Ydot);

}  // namespace orbit_model
