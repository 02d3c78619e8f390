// SGP4/SDP4: the analytic propagator that published two-line element sets
// are fitted with. Near-Earth orbits (period below 225 min) take SGP4 with
// its drag terms; deep-space orbits take SDP4, which adds the secular and
// long-periodic lunar and solar terms and, for 12 h and 24 h orbits, the
// resonance terms of the Earth's tesseral harmonics, integrated in steps of
// 720 min from the epoch.
//
// The element sets are mean elements of this theory with the WGS-72 Earth,
// so WGS-72 constants are used throughout. Results are in the TEME frame
// (true equator, mean equinox of the epoch): position in km, velocity in
// km/s. Everything is double precision. The Greenwich sidereal angle of the
// epoch is that of IAU 1982, and near zero inclination the node keeps its
// sign, as in the published verification results (the operational code
// counts the angle from 1970 and keeps the node in 0..2pi there instead).
//
// Use: Sgp4Init once per element set, then Sgp4Propagate for any time in
// minutes from the epoch. Sgp4Propagate updates only the resonance
// integrator's resting point inside the model (where it stopped last), which
// speeds up the next call and never changes its result.
#pragma once

#include <cstdint>

// WGS-72 constants as the element sets assume them.
namespace wgs72 {
constexpr double MU = 398600.8;             // km^3/s^2
constexpr double RADIUS = 6378.135;         // equatorial radius, km
constexpr double J2 = 0.001082616;
constexpr double J3 = -0.00000253881;
constexpr double J4 = -0.00000165597;
}  // namespace wgs72

// Why a propagation failed. The numbers are the ones the theory's own
// reports use, so that a log read next to another propagator's matches.
enum class Sgp4Error {
    None = 0,
    MeanEccentricity = 1,       // mean eccentricity outside -0.001 .. < 1
    MeanMotion = 2,             // mean motion not above zero
    PerturbedEccentricity = 3,  // eccentricity outside 0..1 after lunar-solar terms
    SemiLatusRectum = 4,        // semi-latus rectum below zero
    Decayed = 6,                // orbit radius below one Earth radius
    // Not one of the theory's own: set by the element-set tracking
    // (tracking/tle_source.h) when a state the propagator returns without
    // an error is far from any orbit of that mean motion.
    Implausible = 7
};
// Short English name of an error, e.g. "satellite has decayed".
const char* Sgp4ErrorText(Sgp4Error error);

// Mean elements of one element set, as read from its two lines.
struct Sgp4Elements {
    std::int32_t catalogue_number;
    double epoch_days;     // epoch, days from 1949-12-31 00:00 UTC
    double bstar;          // drag term, 1/earth radii
    double ndot;           // first derivative of mean motion / 2, rad/min^2
    double nddot;          // second derivative / 6, rad/min^3
    double inclination;    // rad
    double node;           // right ascension of the ascending node, rad
    double eccentricity;
    double perigee;        // argument of perigee, rad
    double mean_anomaly;   // rad
    double mean_motion;    // rad/min, as published (J2 term folded in)
};

// Lunar-solar and resonance terms of a deep-space orbit (SDP4).
struct DeepSpaceTerms {
    // long-periodic lunar-solar coefficients and their values at the epoch
    double e3, ee2, se2, se3, sgh2, sgh3, sgh4, sh2, sh3, si2, si3, sl2, sl3, sl4;
    double xgh2, xgh3, xgh4, xh2, xh3, xi2, xi3, xl2, xl3, xl4;
    double peo, pinco, plo, pgho, pho;
    double zmol, zmos;  // lunar and solar mean anomalies at the epoch
    // secular rates
    double dedt, didt, dmdt, dnodt, domdt;
    // resonance: 0 none, 1 one-day (synchronous), 2 half-day
    int resonance;
    double d2201, d2211, d3210, d3222, d4410, d4422, d5220, d5232, d5421, d5433;
    double del1, del2, del3;
    double xfact, xlamo;
    // resonance integrator: time reached, mean longitude and motion there
    double atime, xli, xni;
};

// Everything Sgp4Init derives from one element set.
struct Sgp4Model {
    Sgp4Elements elements;
    bool deep_space;   // period of 225 min or more: SDP4
    bool simple_drag;  // perigee below 220 km: drag terms cut to the first order
    double no;         // mean motion with that J2 term taken out, rad/min
    double ao;         // semi-major axis, earth radii
    double gsto;       // Greenwich sidereal angle at the epoch (IAU 1982), rad
    double con41, con42, cosio, cosio2, sinio, eccsq, omeosq, rteosq, posq, rp, ainv;
    double aycof, xlcof, x1mth2, x7thm1;
    double cc1, cc4, cc5, d2, d3, d4, delmo, eta, sinmao;
    double t2cof, t3cof, t4cof, t5cof;
    double mdot, argpdot, nodedot, omgcof, xmcof, nodecf;
    DeepSpaceTerms deep;
    Sgp4Error init_error;  // error of the propagation at the epoch made by Sgp4Init
};

// Position and velocity at one time.
struct Sgp4State {
    double position[3];  // TEME, km
    double velocity[3];  // TEME, km/s
};

// Derives the model from the elements and propagates once to the epoch;
// the result of that first step is left in model.init_error and returned.
Sgp4Error Sgp4Init(const Sgp4Elements& elements, Sgp4Model& model);

// Position and velocity at tsince minutes from the epoch. After an error the
// state is not to be used (for Decayed it holds the point below the surface
// that the step reached; for the others it is left as it was).
Sgp4Error Sgp4Propagate(Sgp4Model& model, double tsince, Sgp4State& state);
