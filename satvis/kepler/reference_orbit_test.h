// Independent reference for the geometry tests: a plain double-precision
// two-body orbit around a spherical Earth turning at EARTH_RATE, written
// from the textbook construction (Kepler's equation solved to machine
// precision, perifocal position rotated by Rz(node(t)) Rx(i) Rz(omega)),
// positions of antennas on the sphere, and the local north/east/up frame.
// Velocities are numerical derivatives of the positions. Nothing here uses
// the routines under test.
#pragma once

#include <cmath>

#include "base/records.h"
#include "kepler/geometry.h"

namespace reference {

constexpr double PI = 3.14159265358979323846;

struct V3 {
    double x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(double k, V3 a) { return {k * a.x, k * a.y, k * a.z}; }
inline double Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double Norm(V3 a) { return std::sqrt(Dot(a, a)); }

inline V3 RotZ(double angle, V3 v) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}
inline V3 RotX(double angle, V3 v) {
    const double c = std::cos(angle), s = std::sin(angle);
    return {v.x, c * v.y - s * v.z, s * v.y + c * v.z};
}

inline double MeanMotion(const OrbitElements& o) {
    const double a = o.semi_major_axis;
    return std::sqrt(static_cast<double>(EARTH_MU) / (a * a * a));
}

// Eccentric anomaly of time t, unreduced, to machine precision.
inline double Kepler(const OrbitElements& o, double t) {
    const double e = o.eccentricity;
    const double M = MeanMotion(o) * (t - o.perigee_time);
    double E = M + e * std::sin(M);
    for (int k = 0; k < 60; ++k) {
        const double dE = (M - (E - e * std::sin(E))) / (1.0 - e * std::cos(E));
        E += dE;
        if (std::fabs(dE) < 1e-15 * (1.0 + std::fabs(E))) break;
    }
    return E;
}

// The time near t at which the reference orbit has the eccentric anomaly E
// (given modulo 2pi). The float model stores the unreduced mean anomaly,
// so its E lags or leads the exact one by the float resolution of n (t -
// perigee_time); comparing at the model's own anomaly separates that
// along-track rounding from the geometry under test.
inline double TimeOfAnomaly(const OrbitElements& o, double t, double E) {
    const double exact = Kepler(o, t);
    const double turns = std::round((exact - E) / (2 * PI));
    const double full = E + 2 * PI * turns;
    return (full - o.eccentricity * std::sin(full)) / MeanMotion(o) + o.perigee_time;
}

// Satellite position in the Earth-fixed frame at time t.
inline V3 Satellite(const OrbitElements& o, double t) {
    const double a = o.semi_major_axis, e = o.eccentricity;
    const double E = Kepler(o, t);
    const V3 perifocal{a * (std::cos(E) - e), a * std::sqrt(1.0 - e * e) * std::sin(E), 0.0};
    const double node = static_cast<double>(o.node_longitude) - static_cast<double>(EARTH_RATE) * t;
    return RotZ(node, RotX(o.inclination, RotZ(o.perigee_argument, perifocal)));
}

// Point at geocentric latitude/longitude on a sphere of radius R.
inline V3 Ground(double lat, double lon, double R) {
    return {R * std::cos(lat) * std::cos(lon), R * std::cos(lat) * std::sin(lon), R * std::sin(lat)};
}

// Local frame at (lat, lon) with the vertical tilted northwards by tilt.
struct Frame {
    V3 north, east, up;
};
inline Frame Horizon(double lat, double lon, double tilt) {
    const V3 up0 = Ground(lat, lon, 1.0);
    const V3 north0{-std::sin(lat) * std::cos(lon), -std::sin(lat) * std::sin(lon), std::cos(lat)};
    const V3 east{-std::sin(lon), std::cos(lon), 0.0};
    Frame f;
    f.up = std::cos(tilt) * up0 + std::sin(tilt) * north0;
    f.north = std::cos(tilt) * north0 - std::sin(tilt) * up0;
    f.east = east;
    return f;
}

// Line of sight from the antenna on the sphere of radius EARTH_RADIUS.
inline V3 Sight(const OrbitElements& o, double t, double lat, double lon) {
    return Satellite(o, t) - Ground(lat, lon, EARTH_RADIUS);
}

inline double Elevation(const OrbitElements& o, double t, double lat, double lon, double tilt) {
    const V3 d = Sight(o, t, lat, lon);
    return std::asin(Dot(d, Horizon(lat, lon, tilt).up) / Norm(d));
}

// Azimuth counted from north towards WEST, in [0, 2pi).
inline double Azimuth(const OrbitElements& o, double t, double lat, double lon, double tilt) {
    const V3 d = Sight(o, t, lat, lon);
    const Frame f = Horizon(lat, lon, tilt);
    double az = std::atan2(-Dot(d, f.east), Dot(d, f.north));
    if (az < 0) az += 2 * PI;
    return az;
}

inline double Range(const OrbitElements& o, double t, double lat, double lon, double R) {
    return Norm(Satellite(o, t) - Ground(lat, lon, R));
}

// Central difference of a function of time, with a small step (double
// precision, so the step error is negligible at the tolerances used).
template <typename F>
double Rate(F f, double t, double h = 1e-2) {
    return (f(t + h) - f(t - h)) / (2 * h);
}

// Elevation-crossing time between t0 and t1 (the sign of elevation - min
// changes between them), by bisection.
template <typename F>
double Crossing(F above, double t0, double t1) {
    const bool a0 = above(t0);
    for (int k = 0; k < 80; ++k) {
        const double m = 0.5 * (t0 + t1);
        if (above(m) == a0) t0 = m; else t1 = m;
    }
    return 0.5 * (t0 + t1);
}

}  // namespace reference

// Fixtures: a low near-circular orbit, an elliptic high orbit, and an
// antenna at mid northern latitude, all in the units the records hold.
namespace fixtures {

inline float Rad(double degrees) {
    return static_cast<float>(static_cast<long double>(degrees) * 3.14159274L / 180.0L);
}

inline OrbitElements LowOrbit() {
    // 800 km, 65 deg inclination
    return OrbitElements{Rad(40.0), Rad(30.0), Rad(65.0), 0.001f, 0.0f, 7171.0f};
}
inline OrbitElements EllipticOrbit() {
    // 12-hour class orbit, perigee in the south, apogee over the north
    return OrbitElements{Rad(60.0), Rad(270.0), Rad(63.4), 0.72f, 1000.0f, 26600.0f};
}
inline AntennaSite Site() { return AntennaSite{Rad(55.75), Rad(37.6), 6371.2f}; }

}  // namespace fixtures
