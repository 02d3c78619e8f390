// How fast the elevation of an element-set satellite can change, seen from
// one site over a window: the bound that lets the pass search step over
// arcs where no pass can fit without looking at every second.
//
// The line of sight turns at |v_perp| / range, where v is the satellite's
// velocity relative to the Earth-fixed site, and the elevation changes no
// faster than the line of sight turns. So with the satellite never nearer
// the Earth's centre than min_radius and never faster than max_speed over
// the Earth, and with the elevation at most E, the range is at least the
// distance from the site to the sphere of min_radius seen at elevation E
// (the least over elevations up to E: the range shrinks as the elevation
// grows), and the elevation's rate is at most max_speed over that range.
// The elevation is measured from the site's geodetic horizon, which is
// tilted against the geocentric one by vertical_tilt; the bound takes the
// larger geocentric elevation.
//
// min_radius and max_speed come from the osculating orbit of the propagator
// sampled over the window (at least eight times an orbit): the least
// perigee and greatest apogee radius and perigee speed seen, widened by a
// margin for what the propagator's short-periodic terms add between samples
// (20 km plus 0.5 % of the semi-major axis in radius, 1 % plus 10 m/s in
// speed) and the Earth's turn (7.3e-5 rad/s at the greatest apogee). The
// tests check the bound against the propagator every second of a day for
// every orbit class.
#pragma once

#include "tracking/earth.h"
#include "tracking/tle_source.h"
#include "tracking/utc_time.h"

struct ElevationRateBound {
    double min_radius;     // km from the Earth's centre
    double max_speed;      // km/s relative to the Earth-fixed frame
    // km/s^2 in the Earth-fixed frame, near-Earth sets only (0 otherwise):
    // gravity at min_radius with a tenth more for the Earth's flattening
    // and the theory's periodic terms, the Coriolis term at max_speed and
    // the centrifugal one at the greatest apogee.
    double max_acceleration;
    double site_radius;    // km from the Earth's centre
    double vertical_tilt;  // deg between the site's geodetic and geocentric vertical
    // Least time to cross each half-degree band of elevation, from -90 deg up:
    // band k is [-90 + k/2, -90 + (k+1)/2] deg; band_prefix[k] sums bands 0..k-1.
    static constexpr int BANDS = 360;
    double band_prefix[BANDS + 1];
};

// The bound for the satellite over [from, to] seen from site. Samples at
// which the propagator fails are left out (the pass search reports the
// failure itself); with none left, the bound is that of a satellite at the
// site's own radius moving at 20 km/s, useless for speed but safe.
void ElevationRateBoundFor(const TleSatellite& satellite, const GroundSite& site,
                           const TimePoint& from, const TimePoint& to, ElevationRateBound& bound);

// The largest rate of the elevation, deg/s, while the elevation is at most
// elevation_deg.
double MaxElevationRate(const ElevationRateBound& bound, double elevation_deg);

// A lower bound on the time, s, in which the elevation can go from a_deg to
// b_deg (either way up or down): every band of elevation between them has
// to be crossed, each at no more than the rate allowed at its top.
double LeastElevationTime(const ElevationRateBound& bound, double a_deg, double b_deg);
