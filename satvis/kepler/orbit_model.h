// Building blocks of the orbit model shared by the tracking routines.
//
// Numerics: every quantity that the model names and assigns is stored as
// float; the terms of one formula are evaluated in long double and rounded
// once when the value is stored. Function values (sin, cos, sqrt, ...) used
// inside a formula are not stored and stay in long double.
#pragma once

#include "base/records.h"
#include "kepler/observer.h"

namespace orbit_model {

using LD = long double;

// Mean motion in the two forms the routines use on purpose:
// sqrt(mu / a^3) with a^3 as a to the power 3.0 (Kepler solutions, the
// visibility test, the zone search, the radial velocity), and
// sqrt(mu / a) / a (the angular rates).
float MeanMotionPow(const OrbitElements& o);
float MeanMotionDiv(const OrbitElements& o);
// sqrt(mu / a) unrounded: the range-rate difference divides it by
// a (1 - e cos E) for the rate of E.
LD SqrtMuOverA(const OrbitElements& o);

// The terms of the orbit that do not change with time, worked out once:
// the sines and cosines of the perigee argument and the inclination, the
// root sqrt(1 - e^2), a times that root, and the fixed third row of the
// rotation to the Earth-fixed frame. Each is the very long double or float
// that the formulas below would compute afresh (the same function of the
// same stored input, or the same product taken in the same order), so the
// results do not depend on whether a term was prepared or recomputed.
struct OrbitTerms {
    float node_longitude;  // the element, as stored
    LD sw, cw;     // perigee argument
    LD si, ci;     // inclination
    LD root;       // sqrt(1 - e^2)
    LD a_root;     // a * root
    float A3[3];   // (si sw, si cw, ci) rounded to float
};
void PrepareOrbitTerms(const OrbitElements& o, OrbitTerms& k);

// Orbit-plane state from E: q = 1 - e cos E, r = a q, sin and cos of the
// true anomaly. sinE and cosE are E's sine and cosine as the caller holds
// them (unrounded, or the stored floats of the zone search).
struct PlaneState {
    float q, r, sin_nu, cos_nu;
};
PlaneState OrbitPlane(const OrbitElements& o, LD sinE, LD cosE);
PlaneState OrbitPlane(const OrbitElements& o, const OrbitTerms& k, LD sinE, LD cosE);

// Geocentric separation and slant range for an antenna at (latitude,
// longitude) on a sphere of its radius R: u = node longitude relative to the antenna's
// meridian at t, D = -cos(angle at the Earth's centre), rho by the law of
// cosines.
struct RangeState {
    float u, D, rho;
};
RangeState GeocentricRange(const float& t, const OrbitElements& o, const Observer& antenna,
                           const PlaneState& s);

// The same in two steps, with the antenna's latitude terms prepared: the
// separation (u with its sine and cosine, and D), which does not depend on
// the radius, and then the slant range for a radius R.
struct LatitudeTerms {
    LD sphi, cphi;  // latitude
    LD cphi_ci;     // cphi * ci
    LD sphi_si;     // sphi * si
};
void PrepareLatitudeTerms(const float& lat, const OrbitTerms& k, LatitudeTerms& l);
struct Separation {
    float u;
    LD su, cu;  // sine and cosine of u
    float D;
};
Separation GeocentricSeparation(const float& t, const OrbitTerms& k, const LatitudeTerms& l,
                                const float& lon, const PlaneState& s);
float SlantDistance(const float& R, const PlaneState& s, const float& D);

// The satellite relative to an antenna on the sphere of radius
// EARTH_RADIUS at (latitude, longitude) with its vertical tilted northwards
// by vertical_tilt, in the antenna's horizon frame (north, west, up): Y,
// and when e_dot is given its velocity relative to the turning Earth Ydot,
// with *e_dot the rate of E as the calling routine computes it (without
// it Ydot is left zero).
struct Vec3 {
    float v[3];
};
struct HorizonVectors {
    Vec3 Y, Ydot;
};
HorizonVectors HorizonState(const float& t, const float& E, const OrbitElements& o,
                            const Observer& antenna, const float* e_dot);

// The same with the orbit terms and the antenna's horizon frame prepared
// and E given by its sine and cosine: S the rotation from the Earth-fixed
// frame to (north, west, up) at (lat + tilt, lon), P the Earth's centre
// offset, both as the floats HorizonState stores.
struct HorizonTerms {
    float S[3][3];
    float P[3];
};
void PrepareHorizonTerms(const float& lat, const float& lon, const float& tilt, HorizonTerms& h);
// A time t with its eccentric anomaly given by its sine and cosine.
struct AnomalyAt {
    float t;
    LD sinE, cosE;
};
HorizonVectors HorizonState(const AnomalyAt& at, const OrbitElements& o, const OrbitTerms& k,
                            const HorizonTerms& h, const float* e_dot);

}  // namespace orbit_model
