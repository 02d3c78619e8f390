#include "tracking/elevation_rate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double DEG = M_PI / 180.0;
constexpr double BAND = 0.5;           // deg
constexpr double EARTH_TURN = 7.3e-5;  // rad/s, above the sidereal rate
constexpr double LEAST_RANGE = 1e-3;   // km: the range bound never goes below this

// The least distance from the site to a point at least min_radius from the
// Earth's centre whose geocentric elevation is at most e (rad).
double LeastRange(const ElevationRateBound& b, double e) {
    const double r = b.min_radius, s = b.site_radius;
    if (!(r > s)) return LEAST_RANGE;  // such a point may lie at the site itself
    const double c = std::cos(e);
    const double range = -s * std::sin(e) + std::sqrt(r * r - s * s * c * c);
    return range > LEAST_RANGE ? range : LEAST_RANGE;
}

// Rate bound (deg/s) at the top of a band whose top is at elevation_deg.
double RateAt(const ElevationRateBound& b, double elevation_deg) {
    const double e = std::min(elevation_deg + b.vertical_tilt, 90.0) * DEG;
    return b.max_speed / LeastRange(b, e) / DEG;
}

// The orbit's extremes as the osculating ellipse of one state gives them;
// false for a state that is no ellipse.
struct OrbitExtremes {
    double perigee, apogee, perigee_speed;  // km, km, km/s
};
bool Osculating(const Sgp4State& state, OrbitExtremes& x) {
    const double* r = state.position;
    const double* v = state.velocity;
    const double radius = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const double speed2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const double inverse_a = 2.0 / radius - speed2 / wgs72::MU;
    if (!(radius > 0.0) || !(inverse_a > 0.0)) return false;
    const double a = 1.0 / inverse_a;
    const double h[3] = {r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2],
                         r[0] * v[1] - r[1] * v[0]};
    const double h2 = h[0] * h[0] + h[1] * h[1] + h[2] * h[2];
    const double e2 = 1.0 - h2 / (wgs72::MU * a);
    const double e = e2 > 0.0 ? std::sqrt(e2) : 0.0;
    if (!(e < 1.0)) return false;
    x.perigee = a * (1.0 - e);
    x.apogee = a * (1.0 + e);
    x.perigee_speed = std::sqrt(h2) / x.perigee;
    return std::isfinite(x.perigee_speed);
}

}  // namespace

void ElevationRateBoundFor(const TleSatellite& satellite, const GroundSite& site,
                           const TimePoint& from, const TimePoint& to, ElevationRateBound& bound) {
    const double* p = site.position;
    bound.site_radius = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    double cosine = (p[0] * site.up[0] + p[1] * site.up[1] + p[2] * site.up[2]) / bound.site_radius;
    cosine = std::min(1.0, std::max(-1.0, cosine));
    bound.vertical_tilt = std::acos(cosine) / DEG + 1e-6;

    // Eight samples an orbit at least, 2 at least and 20,000 at most.
    const double span = std::max(0.0, SecondsBetween(from, to));
    const double revolutions = satellite.record.revolutions_per_day;
    const double period = revolutions > 0.0 ? 86400.0 / revolutions : 86400.0;
    const double wanted = std::ceil(span / (period / 8.0));
    const long samples = wanted < 1.0 ? 1 : wanted > 20000.0 ? 20000 : static_cast<long>(wanted);
    Sgp4Model model = satellite.model;
    Ut1Day day{};
    double perigee = 0.0, apogee = 0.0, speed = 0.0, axis = 0.0;
    bool any = false;
    for (long k = 0; k <= samples; ++k) {
        const TimePoint t = AddSeconds(from, span * static_cast<double>(k) / samples);
        Sgp4State state{};
        OrbitExtremes x{};
        if (Sgp4Propagate(model, MinutesFromEpoch(satellite, day, t), state) != Sgp4Error::None ||
            !Osculating(state, x))
            continue;
        if (!any || x.perigee < perigee) perigee = x.perigee;
        if (!any || x.apogee > apogee) apogee = x.apogee;
        if (!any || x.perigee_speed > speed) speed = x.perigee_speed;
        axis = std::max(axis, 0.5 * (x.perigee + x.apogee));
        any = true;
    }
    if (any) {
        const double widen = 20.0 + 0.005 * axis;
        bound.min_radius = perigee - widen;
        bound.max_speed = 1.01 * speed + 0.01 + EARTH_TURN * (apogee + widen);
        bound.max_acceleration =
            satellite.model.deep_space || !(bound.min_radius > 0.0)
                ? 0.0
                : 1.1 * wgs72::MU / (bound.min_radius * bound.min_radius) +
                      2.0 * EARTH_TURN * bound.max_speed + EARTH_TURN * EARTH_TURN * (apogee + widen);
    } else {
        bound.min_radius = bound.site_radius;
        bound.max_speed = 20.0;
        bound.max_acceleration = 0.0;
    }
    bound.band_prefix[0] = 0.0;
    for (int k = 0; k < ElevationRateBound::BANDS; ++k)
        bound.band_prefix[k + 1] = bound.band_prefix[k] + BAND / RateAt(bound, -90.0 + (k + 1) * BAND);
}

double MaxElevationRate(const ElevationRateBound& bound, double elevation_deg) {
    return RateAt(bound, elevation_deg);
}

// Why the bands add up: to go from a to b the elevation must cross every
// band [l, u] between them. Take the last time it is at u before it first
// reaches l (going down; going up, the first time at l and then at u): in
// between it stays below u, so it changes at most at the rate allowed at u,
// and it changes by u - l. These stretches of time do not overlap from band
// to band.
double LeastElevationTime(const ElevationRateBound& bound, double a_deg, double b_deg) {
    double lo = std::min(a_deg, b_deg), hi = std::max(a_deg, b_deg);
    lo = std::max(lo, -90.0);
    hi = std::min(hi, 90.0);
    if (!(hi > lo)) return 0.0;
    const int last = ElevationRateBound::BANDS - 1;
    const int i = std::min(last, static_cast<int>(std::floor((lo + 90.0) / BAND)));
    const int j = std::min(last, static_cast<int>(std::floor((hi + 90.0) / BAND)));
    if (i >= j) return (hi - lo) / RateAt(bound, hi);
    const double top_of_i = -90.0 + (i + 1) * BAND, bottom_of_j = -90.0 + j * BAND;
    return (top_of_i - lo) / RateAt(bound, top_of_i) +
           (bound.band_prefix[j] - bound.band_prefix[i + 1]) +
           (hi - bottom_of_j) / RateAt(bound, hi);
}
