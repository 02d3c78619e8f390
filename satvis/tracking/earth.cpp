/*
 * Places a ground site on the WGS-84 ellipsoid, turns TEME states into the Earth-fixed frame and
 * gives the site's view of them. ParseSite checks text and hands the numbers to MakeSite, which
 * fills the position and horizon axes that LookFromSite later projects on. A satellite state must
 * go through one of the TemeToEarthFixed functions first, because LookFromSite subtracts positions
 * in the same frame and takes the site as at rest. No state is kept between calls.
 */
#include "tracking/earth.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstdlib>

namespace {

constexpr double DEG = M_PI / 180.0;

// strtod skips leading blanks, so "52, 13, 30" parses, but anything left after the number fails.
// Infinities and NaN are refused here because a NaN would pass the range comparisons in ParseSite.
bool Number(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != nullptr && *end == '\0' && std::isfinite(value);
}

// Rate of the sidereal angle of IAU 1982 at UT1 centuries T from J2000,
// rad/s: d/dt of 24110.54841 + 8640184.812866 T + 0.093104 T^2 - 6.2e-6 T^3
// seconds of time, plus the solar day's turn.
double SiderealRate(double ut11, double ut12) {
    const double T = ((ut11 - ERFA_DJ00) + ut12) / ERFA_DJC;
    const double turns_per_day =
        1.0 + (8640184.812866 + 2.0 * 0.093104 * T - 3.0 * 6.2e-6 * T * T) / (ERFA_DJC * ERFA_DAYSEC);
    // The sum comes to about 1.0027379 turns a day, or 7.292e-5 rad/s.
    return turns_per_day * 2.0 * M_PI / ERFA_DAYSEC;
}

}  // namespace

void MakeSite(double latitude, double longitude, double height_m, GroundSite& site) {
    site.latitude = latitude;
    site.longitude = longitude;
    site.height = height_m;
    double xyz[3] = {0.0, 0.0, 0.0};
    // ERFA takes longitude before latitude, in radians, and returns metres.
    eraGd2gc(ERFA_WGS84, longitude * DEG, latitude * DEG, height_m, xyz);
    for (int i = 0; i < 3; ++i) site.position[i] = xyz[i] / 1000.0;
    const double sl = std::sin(latitude * DEG), cl = std::cos(latitude * DEG);
    const double so = std::sin(longitude * DEG), co = std::cos(longitude * DEG);
    site.east[0] = -so;
    site.east[1] = co;
    site.east[2] = 0.0;
    site.north[0] = -sl * co;
    site.north[1] = -sl * so;
    site.north[2] = cl;
    site.up[0] = cl * co;
    site.up[1] = cl * so;
    site.up[2] = sl;
}

bool ParseSite(const std::string& text, GroundSite& site, std::string& error) {
    std::string parts[3];
    int count = 0;
    size_t start = 0;
    // The count runs one past the three stored parts so that a fourth item is noticed: "1,2,3"
    // breaks at 2 and ends as 3, "1,2,3,4" ends as 4 and is refused.
    for (; count < 4; ++count) {
        const size_t comma = text.find(',', start);
        if (count < 3) parts[count] = text.substr(start, comma == std::string::npos ? comma : comma - start);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    ++count;  // items seen
    double v[3] = {0.0, 0.0, 0.0};
    if (count != 3 || !Number(parts[0], v[0]) || !Number(parts[1], v[1]) || !Number(parts[2], v[2])) {
        error = "'" + text + "' is not LAT,LON,HEIGHT_M (degrees, degrees east, metres)";
        return false;
    }
    if (v[0] < -90.0 || v[0] > 90.0) {
        error = "latitude " + parts[0] + " is outside -90 .. 90 degrees";
        return false;
    }
    if (v[1] < -180.0 || v[1] > 360.0) {
        error = "longitude " + parts[1] + " is outside -180 .. 360 degrees";
        return false;
    }
    if (v[2] < -1000.0 || v[2] > 100000.0) {
        error = "height " + parts[2] + " is outside -1000 .. 100000 m";
        return false;
    }
    MakeSite(v[0], v[1], v[2], site);
    return true;
}

void TemeToEarthFixed(const Sgp4State& teme, const TimePoint& t, EarthFixedState& fixed) {
    double ut11 = 0.0, ut12 = 0.0;
    Ut1JulianDate(t, ut11, ut12);
    TemeToEarthFixedUt1(teme, ut11, ut12, fixed);
}

void TemeToEarthFixedUt1(const Sgp4State& teme, double ut11, double ut12, EarthFixedState& fixed) {
    const double theta = eraGmst82(ut11, ut12);
    const double omega = SiderealRate(ut11, ut12);
    const double c = std::cos(theta), s = std::sin(theta);
    const double* r = teme.position;
    const double* v = teme.velocity;
    fixed.position[0] = c * r[0] + s * r[1];
    fixed.position[1] = -s * r[0] + c * r[1];
    fixed.position[2] = r[2];
    // v_fixed = R v - omega x r_fixed
    fixed.velocity[0] = c * v[0] + s * v[1] + omega * fixed.position[1];
    // Needs the rotated position set above. For a geostationary satellite at 42164 km the turn
    // term is about 3.07 km/s and cancels the inertial speed.
    fixed.velocity[1] = -s * v[0] + c * v[1] - omega * fixed.position[0];
    fixed.velocity[2] = v[2];
}

void LookFromSite(const GroundSite& site, const EarthFixedState& sat, Topocentric& look) {
    double rho[3], e = 0.0, n = 0.0, u = 0.0, range = 0.0, rate = 0.0, up_rate = 0.0;
    for (int i = 0; i < 3; ++i) rho[i] = sat.position[i] - site.position[i];
    for (int i = 0; i < 3; ++i) {
        e += rho[i] * site.east[i];
        n += rho[i] * site.north[i];
        u += rho[i] * site.up[i];
        range += rho[i] * rho[i];
        rate += rho[i] * sat.velocity[i];
        up_rate += sat.velocity[i] * site.up[i];
    }
    look.up_rate = up_rate;
    range = std::sqrt(range);
    // East comes first, so the angle runs clockwise from north: due west gives -90, then 270.
    double azimuth = std::atan2(e, n) / DEG;
    if (azimuth < 0.0) azimuth += 360.0;
    // A tiny negative angle plus 360 can round to exactly 360, which this folds to 0.
    if (azimuth >= 360.0) azimuth -= 360.0;
    look.azimuth = azimuth;
    look.elevation = std::atan2(u, std::sqrt(e * e + n * n)) / DEG;
    look.range = range;
    // The rate is the velocity's component along the line of sight; at zero range there is no such
    // line.
    look.range_rate = range > 0.0 ? rate / range : 0.0;
}
